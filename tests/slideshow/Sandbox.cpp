// This test program's private folders (settings, window endpoints), made before main().
#include "Sandbox.h"
#include "WindowTestUtil.h"

namespace {
const QString gSandbox = ostra::test::MakeSandbox("slideshow");
}

QString ostra::test::SandboxFolder() { return gSandbox; }
