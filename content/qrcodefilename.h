#pragma once

#include <QString>

// The file name of a URL's QR picture in the data folder: scheme, slashes and
// colons removed, dots turned into dashes, dashes and underscores into
// underscores, and cut to begin at the last "numeroSerie=", followed by
// "_QR_code.png".
QString qrCodeFileName(const QString &url);
