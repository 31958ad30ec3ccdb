// Small pictures made on the spot for the properties panel: a PNG of an exact byte size and a
// JPEG carrying camera EXIF with a GPS position.
#pragma once
#include <QString>
#include <string>

namespace ostra::test {

// A valid 4 x 3 PNG padded with a private ancillary chunk to exactly `size` bytes (at least 70).
bool WritePngOfSize(const QString &path, int size);

// A w x h JPEG with make, model, time, exposure, an image description (may contain "=") and,
// when latitude/longitude refs are given, a GPS position of 31°13'49.4976" and
// 121°28'25.3236" with those refs.
bool WriteJpegWithExif(const QString &path, int w, int h, const std::string &description,
                       char latitudeRef, char longitudeRef);
// Writes that same EXIF into an existing JPEG, PNG or TIFF file.
bool AddCameraExif(const QString &path, const std::string &description, char latitudeRef, char longitudeRef);

} // namespace ostra::test
