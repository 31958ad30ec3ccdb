// Settings, cache and window endpoints of this test program live in one private folder.
#include "Sandbox.h"
#include "../mainwindow/ViewerFixture.h"

namespace ostra::test {

namespace {
const QString gSandbox = MakeSandbox("input");
} // namespace

QString SandboxFolder() { return gSandbox; }

} // namespace ostra::test
