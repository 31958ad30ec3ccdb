#include "Sandbox.h"
#include "WindowTestUtil.h"

namespace ostra::test {

namespace {
const QString gSandbox = MakeSandbox("net");
} // namespace

QString SandboxFolder() { return gSandbox; }

} // namespace ostra::test
