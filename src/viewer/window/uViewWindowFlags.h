// Changing a shown window's frame and stacking hints in place. QWidget::setWindowFlags re-creates
// the native window (it flickers, and tools that follow its id lose it); the platform window can
// take new hints as they are.
#pragma once
#include <Qt>

class QWidget;

namespace ostra {

void ApplyWindowFlags(QWidget &window, Qt::WindowFlags flags);

} // namespace ostra
