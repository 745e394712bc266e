/*
 * Reduces an image to black and white, optionally trims its white margins, scales it to fit a box
 * and draws it on a white canvas as wide as that box. The order matters: trimming tests for pure
 * white, and the scale follows from the size left after trimming. A separate step encodes an image
 * as BMP bytes.
 */
#include "logoprocessor.h"

#include <QBuffer>
#include <QPainter>

#include <cmath>

namespace {

// Red alone is enough once pixels are only black or white.
bool isWhite(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y).red() == 255;
}

QImage cutWhiteMargins(const QImage &image)
{
    // -1 means not found; break leaves only the inner loop, and the outer condition then ends the
    // scan.
    int top = -1;
    for (int y = 0; y < image.height() && top < 0; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!isWhite(image, x, y)) {
                top = y;
                break;
            }
    int bottom = -1;
    for (int y = image.height() - 1; y >= 0 && bottom < 0; --y)
        for (int x = 0; x < image.width(); ++x)
            if (!isWhite(image, x, y)) {
                bottom = y;
                break;
            }
    int left = -1;
    for (int x = 0; x < image.width() && left < 0; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (!isWhite(image, x, y)) {
                left = x;
                break;
            }
    int right = -1;
    for (int x = image.width() - 1; x >= 0 && right < 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (!isWhite(image, x, y)) {
                right = x;
                break;
            }
    // Both corners are included: left 2 and right 5 give a width of 4.
    return image.copy(QRect(QPoint(left, top), QPoint(right, bottom)));
}

} // namespace

QImage LogoProcessor::prepare(const QImage &source, const Parameters &p)
{
    QImage image = source;
    if (p.greyscaleBeforeMono && !image.isNull()) {
        image = image.convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int red = image.pixelColor(x, y).red();
                // The threshold itself turns black: at 128, grey 128 becomes 0 and 129 becomes
                // 255.
                image.setPixelColor(x, y, red > p.greyscaleThreshold ? QColor(255, 255, 255) : QColor(0, 0, 0));
            }
    }
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_Mono);
    if (p.removeBordersAndFill && !image.isNull())
        image = cutWhiteMargins(image);

    QImage scaled;
    if (!image.isNull() && p.maxWidth > 0 && p.maxHeight > 0) {
        const float boxRatio = float(p.maxWidth) / float(p.maxHeight);
        const float imageRatio = float(image.width()) / float(image.height());
        // At scale 1, a 400 by 200 box turns an 800 by 200 image into 400 by 100, and a square one
        // into 200 by 200.
        if (imageRatio >= boxRatio)
            scaled = image.scaledToWidth(int(std::floor(float(p.maxWidth) * p.scale)), Qt::SmoothTransformation);
        else
            scaled = image.scaledToHeight(int(std::floor(float(p.maxHeight) * p.scale)), Qt::SmoothTransformation);
    }
    // Also reached when the scaled side floors to 0.
    if (scaled.isNull())
        return QImage();

    QImage canvas(p.maxWidth, scaled.height() + p.bottomPadding, scaled.format());
    if (canvas.isNull())
        return QImage();
    // An indexed canvas needs the palette of the image drawn on it, or white has no entry.
    if (!scaled.colorTable().isEmpty())
        canvas.setColorTable(scaled.colorTable());
    canvas.fill(Qt::white);
    if (p.alignment >= 0 && p.alignment <= 2) {
        int x = 0;
        if (p.alignment == 1)
            x = int(std::floor(float(p.maxWidth) * 0.5f - float(scaled.width()) * 0.5f));
        else if (p.alignment == 2)
            x = p.maxWidth - scaled.width();
        QPainter painter(&canvas);
        painter.drawImage(x, 0, scaled);
    }
    return canvas;
}

QByteArray LogoProcessor::monoBmp(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Smooth scaling can bring greys back, so the image is reduced to one bit again; a null image
    // leaves the bytes empty.
    image.convertToFormat(QImage::Format_Mono).save(&buffer, "BMP");
    return bytes;
}
