#include "viewer/window/uViewWindowFlags.h"

#include <QWidget>
#include <QWindow>

namespace ostra {

void ApplyWindowFlags(QWidget &window, Qt::WindowFlags flags)
{
    if (window.windowFlags() == flags) return;
    QWindow *native = window.windowHandle();
    if (!native || !window.testAttribute(Qt::WA_WState_Created)) {
        window.setWindowFlags(flags); // nothing on screen yet: nothing to re-create
        return;
    }
    // The widget's record first (without telling the window system), then the window itself.
    window.overrideWindowFlags(flags);
    native->setFlags(flags);
}

} // namespace ostra
