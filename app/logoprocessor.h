#pragma once

#include <QByteArray>
#include <QImage>

// Turns an image into the one-bit logo bitmap of a receipt printer's width.
class LogoProcessor
{
public:
    struct Parameters
    {
        int maxWidth = 0;
        int maxHeight = 0;
        int alignment = 1; // 0 left, 1 centre, 2 right
        bool greyscaleBeforeMono = false;
        int greyscaleThreshold = 128;
        bool removeBordersAndFill = true;
        float scale = 1.0f;
        int bottomPadding = 0;
    };

    // The canvas to save as the preview; a null image when the source is null or the box is empty.
    static QImage prepare(const QImage &source, const Parameters &parameters);
    // The image as a 1-bit Windows bitmap file in memory.
    static QByteArray monoBmp(const QImage &image);
};
