// Whether this program was built to trust the development signing key of the repository.
#pragma once
#include <QString>

namespace ostra {

bool IsDevelopmentBuild();
// "development build" for such a build, empty otherwise.
QString BuildKindText();
// What `ostraview --version` prints: the version and, for a development build, that it is one.
QString VersionLine();

} // namespace ostra
