/*
 * Builds the save-as file dialog whose type combo decides the output format and whose optional
 * quality slider sets the save quality. Type numbers here are 1-based while the combo's rows are
 * 0-based; FilterIndex and SetFilterIndex convert between them. A type the user picks rewrites the
 * extension of the entered name, while types set by the program are marked by preparing_ so that
 * rewrite does not run. Run adds the quality panel, shows the dialog or calls the test hook, then
 * reads back the quality and the confirmed name and removes the panel.
 */
#include "viewer/commands/uViewSaveDialog.h"
#include "viewer/commands/uViewDialogSize.h"

#include "common/uQuellMirelLib.h"
#include "viewer/commands/uViewCommandsRules.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <algorithm>

namespace ostra {

namespace {

TSaveDialog1::TExecHook &Hook()
{
    static TSaveDialog1::TExecHook hook;
    return hook;
}

} // namespace

QString QualityText(int position)
{
    static const char *const kTexts[] = {"差", "一般", "较好", "好", "很好", "最佳"};
    // Positions outside 0..5 give an empty string instead of reading past the table.
    if (position < 0 || position > 5) return {};
    return QString::fromUtf8(kTexts[position]);
}

TSaveDialog1::TExecHook TSaveDialog1::SetExecHook(TExecHook hook)
{
    TExecHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

TSaveDialog1::TSaveDialog1(QWidget *parent) : QFileDialog(parent)
{
    setObjectName(QStringLiteral("SaveDialog1"));
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::HideNameFilterDetails, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // The overwrite question is the program's own, asked after the extension is settled.
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setWindowTitle(QStringLiteral("将图片另存为"));
    setNameFilters(SaveDialogFilters());
    FitPictureDialog(*this);
    // The type list itself: with the details of the filters hidden, QFileDialog cannot select a
    // filter by its text nor name the selected one.
    if (QComboBox *types = TypeCombo()) {
        // SetFilterIndex emits activated itself while preparing_ is set, so only the user's
        // choices reach SaveDialog1TypeChange.
        connect(types, &QComboBox::activated, this, [this] {
            if (!preparing_) SaveDialog1TypeChange();
        });
    }
}

QComboBox *TSaveDialog1::TypeCombo() const { return findChild<QComboBox *>(QStringLiteral("fileTypeCombo")); }

int TSaveDialog1::FilterIndex() const
{
    const QComboBox *types = TypeCombo();
    const int i = types ? types->currentIndex() : -1;
    // Example: combo row 0 is type 1; with no combo or no selected row (-1) the default type is
    // reported.
    return i < 0 ? kDefaultSaveType : i + 1;
}

void TSaveDialog1::SetFilterIndex(int index)
{
    QComboBox *types = TypeCombo();
    if (!types) return;
    // Out-of-range numbers select the default type instead of leaving the combo unchanged.
    if (index < 1 || index > types->count()) index = kDefaultSaveType;
    preparing_ = true;
    types->setCurrentIndex(index - 1);
    // preparing_ is set around the emit so the dialog's own handler runs but SaveDialog1TypeChange
    // does not.
    emit types->activated(index - 1); // the dialog lists the files of the type
    preparing_ = false;
    // The saved type's extension begins with a dot, which mid(1) removes for the default suffix.
    setDefaultSuffix(SaveTypeExtension(index).mid(1));
}

QLineEdit *TSaveDialog1::NameEdit() const { return findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); }

QString TSaveDialog1::EnteredFileName() const
{
    const QLineEdit *edit = NameEdit();
    // The name field is read directly; selectedFiles is only the fallback when that field is not
    // found.
    const QString text = edit ? edit->text().trimmed() : selectedFiles().value(0);
    if (text.isEmpty()) return {};
    if (QDir::isAbsolutePath(text)) return QDir::cleanPath(text);
    // Relative names resolve against the folder the dialog shows: "a.jpg" in /home/u gives
    // /home/u/a.jpg.
    return QDir::cleanPath(directory().absoluteFilePath(text));
}

void TSaveDialog1::SetEnteredFileName(const QString &name)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    // The folder part, slash included, moves the dialog to that folder; only the base name goes
    // into the field.
    if (slash >= 0) setDirectory(name.left(slash + 1));
    const QString base = name.mid(slash + 1);
    if (QLineEdit *edit = NameEdit()) edit->setText(base);
    else selectFile(base);
}

void TSaveDialog1::SaveDialog1TypeChange()
{
    const int index = FilterIndex();
    const QString ext = SaveTypeExtension(index);
    const QString entered = EnteredFileName();
    // With an empty field no name is changed, but the default suffix still follows the new type.
    if (!entered.isEmpty()) SetEnteredFileName(NameForSaveType(entered, index));
    setDefaultSuffix(ext.mid(1));
}

void TSaveDialog1::AddQualityPanel()
{
    RemoveQualityPanel();
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("QualityPanel"));
    panel->setFixedHeight(30);
    auto *caption = new QLabel(QStringLiteral("保存质量"), panel);
    caption->setGeometry(3, 6, 60, 24);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    bar_ = new QSlider(Qt::Horizontal, panel);
    bar_->setObjectName(QStringLiteral("QualityBar"));
    bar_->setRange(0, 5);
    bar_->setSingleStep(1);
    bar_->setPageStep(1);
    bar_->setTickPosition(QSlider::NoTicks);
    // The bar starts two pixels before the caption's right edge ends, and the label one pixel
    // before the bar's.
    bar_->setGeometry(caption->geometry().right() + 1 - 2, 6, 60, 13);
    barText_ = new QLabel(panel);
    barText_->setObjectName(QStringLiteral("QualityLabel"));
    barText_->setGeometry(bar_->geometry().right() + 1 - 1, 6, 32, 24);
    barText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Connected before setValue so the label follows the initial value; the setText below covers a
    // value of 0, which leaves the slider unchanged and emits nothing.
    connect(bar_, &QSlider::valueChanged, barText_, [this](int v) { barText_->setText(QualityText(v)); });
    bar_->setValue(std::clamp(Quality, 0, 5));
    barText_->setText(QualityText(bar_->value()));

    // Added as a new last row spanning every column of the dialog's grid.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());
    else if (layout())
        layout()->addWidget(panel);
    panel_ = panel;
}

void TSaveDialog1::RemoveQualityPanel()
{
    if (panel_) {
        // panel_ is a QPointer, so a panel the dialog already deleted reads as null here and is
        // not deleted twice.
        if (layout()) layout()->removeWidget(panel_);
        delete panel_;
    }
    panel_ = nullptr;
    bar_ = nullptr;
    barText_ = nullptr;
}

int TSaveDialog1::Run()
{
    if (QualityOption) AddQualityPanel();
    const int result = Hook() ? Hook()(*this) : exec();
    // Read before RemoveQualityPanel deletes the slider and nulls bar_.
    if (bar_) Quality = bar_->value();
    RemoveQualityPanel();
    // A rejected run leaves FileName at its previous value.
    if (result == QDialog::Accepted) FileName = EnteredFileName();
    return result;
}

} // namespace ostra
