// Program entry of ostraview.
#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel label(QString::fromUtf8("Ostra看图"));
    label.resize(931, 570);
    label.show();
    return app.exec();
}
