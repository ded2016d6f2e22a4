/*
 * Copies pixels between QImage and the packed RgbPicture, with Qt decoding and encoding the files.
 */
#include "platform/ui/PictureFile.h"

#include <QImage>
#include <QString>

#include <cstring>

std::optional<RgbPicture> ReadPictureFile(const std::string& path) {
    QImage image(QString::fromStdString(path));
    if (image.isNull()) return std::nullopt;
    // Three bytes per pixel in red, green, blue order, as RgbPicture has them, so whole rows can
    // be copied.
    image = image.convertToFormat(QImage::Format_RGB888);
    RgbPicture picture(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(picture.Pixel(0, y), image.constScanLine(y), static_cast<std::size_t>(image.width()) * 3);
    return picture;
}

bool WritePngFile(const std::string& path, const RgbPicture& picture) {
    // A PNG file has at least one pixel.
    if (picture.width <= 0 || picture.height <= 0) return false;
    QImage image(picture.width, picture.height, QImage::Format_RGB888);
    if (image.isNull()) return false;
    // Row by row, because QImage pads rows to four bytes: 5 pixels take 16 bytes there but 15 in
    // picture.rgb.
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(y), picture.rgb.data() + static_cast<std::size_t>(y) * picture.width * 3,
                    static_cast<std::size_t>(picture.width) * 3);
    return image.save(QString::fromStdString(path), "PNG");
}
