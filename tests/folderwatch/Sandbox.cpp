/*
 * Calls MakeSandbox with "folderwatch" once, during static initialisation, before any test runs.
 */
#include "Sandbox.h"

namespace {
const QString gSandbox = ostra::test::MakeSandbox("folderwatch");
} // namespace
