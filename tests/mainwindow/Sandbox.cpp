/*
 * Makes the "mainwindow" sandbox once at static initialisation; SandboxFolder returns its path.
 */
#include "Sandbox.h"
#include "ViewerFixture.h"

namespace ostra::test {

namespace {
const QString gSandbox = MakeSandbox("mainwindow");
} // namespace

QString SandboxFolder() { return gSandbox; }

} // namespace ostra::test
