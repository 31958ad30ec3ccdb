// SaveDialog1: the "将图片另存为" dialog. Qt's own (non-native) file dialog, so that the quality
// panel can live inside it. Its type list is the save filter; the chosen type (1..12) decides
// the output format, and changing it changes the extension of the name in the dialog.
#pragma once
#include <QFileDialog>
#include <QPointer>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace ostra {

// The texts of the quality positions 0..5.
QString QualityText(int position);

class TSaveDialog1 : public QFileDialog {
    Q_OBJECT
public:
    explicit TSaveDialog1(QWidget *parent = nullptr);

    // When on, Run() shows the quality panel set to Quality.
    bool QualityOption = false;
    int Quality = 3;
    // The last name the user confirmed (empty until then).
    QString FileName;

    int FilterIndex() const; // 1..12
    void SetFilterIndex(int index);
    // The name as it stands in the dialog, made absolute against the dialog's folder.
    QString EnteredFileName() const;
    void SetEnteredFileName(const QString &name);

    // Shows the dialog; afterwards Quality is the bar's position (also when cancelled) and the
    // panel is gone. QDialog::Accepted or Rejected. On Accepted FileName is the entered name.
    int Run();

    // The file type changed: the name takes the new type's extension, which also becomes the
    // default extension.
    void SaveDialog1TypeChange();

    // The quality panel while Run() shows it (tests look at it).
    QWidget *QualityPanel() const { return panel_; }
    QSlider *QualityBar() const { return bar_; }
    QLabel *QualityLabel() const { return barText_; }

    // Tests answer the dialog here: called instead of showing it, with the panel in place.
    using TExecHook = std::function<int(TSaveDialog1 &)>;
    static TExecHook SetExecHook(TExecHook hook);

private:
    void AddQualityPanel();
    void RemoveQualityPanel();
    QLineEdit *NameEdit() const;
    QComboBox *TypeCombo() const;

    QPointer<QWidget> panel_;
    QSlider *bar_ = nullptr;
    QLabel *barText_ = nullptr;
    bool preparing_ = false; // type changes made by the program, not the user
};

} // namespace ostra
