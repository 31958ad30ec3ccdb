# Run by cpack before it packages. A build signed with the development key in the repository
# trusts a key anyone has, so it is never packaged by default.
if(CPACK_OSTRA_DEVELOPMENT_BUILD AND NOT "$ENV{OSTRA_PACKAGE_DEVELOPMENT_BUILD}" STREQUAL "1")
  message(FATAL_ERROR
    "This build signs OstraImage.so with the development key from the repository and would "
    "trust it: it is not packaged. Configure with -DOSTRA_SIGNING_KEY=<release private key> "
    "(docs/signing.md), or set OSTRA_PACKAGE_DEVELOPMENT_BUILD=1 to package it for testing only.")
endif()
