/*
 * Checks the logo conversion at two levels. The first tests call LogoProcessor::prepare on images
 * made in memory and look at which pixel columns of the returned canvas are black. The later ones
 * go through the Printers setters, loaded from a PrintersFixture, and watch the logoProcessingDone
 * signal, the preview file and the errors of the current printer. The preview has one path, given
 * by AppPaths, so a file written by one test can still be there for another.
 */
#include "apppaths.h"
#include "logoprocessor.h"
#include "printersfixture.h"

#include <QPainter>
#include <QSignalSpy>

namespace {

QImage solid(int width, int height, QColor color = Qt::black)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

LogoProcessor::Parameters box(int width, int height)
{
    LogoProcessor::Parameters p;
    p.maxWidth = width;
    p.maxHeight = height;
    // Turned off so that the expected sizes follow from the source size alone; a test that wants
    // the cropping turns it on itself.
    p.removeBordersAndFill = false;
    return p;
}

bool isBlack(const QImage &image, int x, int y)
{
    // Reading the red channel is enough, because the canvases checked here hold only black and
    // white.
    return image.pixelColor(x, y).red() < 128;
}

// The horizontal extent of the black pixels of one row.
QPair<int, int> blackSpan(const QImage &image, int y)
{
    // A row without black pixels gives -1 for both ends. White gaps inside the span go unnoticed.
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (isBlack(image, x, y)) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return {first, last};
}

QString writeImage(const QString &path, const QImage &image)
{
    image.save(path, "PNG");
    return path;
}

} // namespace

class LogoTest : public QObject
{
    Q_OBJECT

private slots:
    void fitsTheBox_data();
    void fitsTheBox();
    void bottomPaddingStaysWhite();
    void whiteFrameIsCutBeforeScaling();
    void greyscaleThreshold();
    void unknownAlignmentDrawsNothing();
    void scaleRounding();
    void scaleBoundsTheBottomPadding();
    void onlyWidthChangesRewriteThePreview();
    void unreadableImageShowsAnError();
    void boundsWithoutAChosenImageShowNoError();
    void resetKeepsTheAlignment();
    void uploadWithoutPreviewSendsNothing();
};

void LogoTest::fitsTheBox_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("firstBlack");
    QTest::addColumn<int>("lastBlack");
    // 1000 x 500 is limited by the width: the factor 384 / 1000 gives 384 x 192, so black fills
    // columns 0 to 383. 500 x 1000 is limited by the height and becomes 192 x 384, which leaves
    // 192 free columns: centred it starts at 192 / 2 = 96 and ends at 287.
    QTest::newRow("wide to the width") << QSize(1000, 500) << 1 << 192 << 0 << 383;
    QTest::newRow("tall to the height, centred") << QSize(500, 1000) << 1 << 384 << 96 << 287;
    QTest::newRow("tall, left") << QSize(500, 1000) << 0 << 384 << 0 << 191;
    QTest::newRow("tall, right") << QSize(500, 1000) << 2 << 384 << 192 << 383;
}

void LogoTest::fitsTheBox()
{
    QFETCH(QSize, source);
    QFETCH(int, alignment);
    LogoProcessor::Parameters p = box(384, 384);
    p.alignment = alignment;
    const QImage canvas = LogoProcessor::prepare(solid(source.width(), source.height()), p);
    QCOMPARE(canvas.width(), 384);
    QTEST(canvas.height(), "height");
    // The middle row is measured, away from the upper and lower edges of the scaled picture.
    const QPair<int, int> span = blackSpan(canvas, canvas.height() / 2);
    QTEST(span.first, "firstBlack");
    QTEST(span.second, "lastBlack");
}

void LogoTest::bottomPaddingStaysWhite()
{
    LogoProcessor::Parameters p = box(384, 384);
    p.bottomPadding = 20;
    const QImage canvas = LogoProcessor::prepare(solid(1000, 500), p);
    // 192 rows of picture plus 20 of padding. Row 191 is the last black one, and the padding is
    // added below the picture without shrinking it.
    QCOMPARE(canvas.height(), 212);
    QVERIFY(isBlack(canvas, 10, 191));
    for (int y = 192; y < 212; ++y)
        QCOMPARE(blackSpan(canvas, y).first, -1);
}

void LogoTest::whiteFrameIsCutBeforeScaling()
{
    QImage framed = solid(400, 200, Qt::white);
    // The temporary painter is destroyed at the end of this statement, so the drawing is finished
    // before the image is used.
    QPainter(&framed).fillRect(QRect(100, 50, 200, 100), Qt::black);
    LogoProcessor::Parameters p = box(384, 384);
    p.removeBordersAndFill = true;
    const QImage canvas = LogoProcessor::prepare(framed, p);
    // The 200 x 100 content alone is scaled to the width.
    QCOMPARE(canvas.height(), 192);
    QCOMPARE(blackSpan(canvas, 96), qMakePair(0, 383));
    p.removeBordersAndFill = false;
    const QImage kept = LogoProcessor::prepare(framed, p);
    QCOMPARE(kept.height(), 192);
    // Both results are 192 rows high, so only the span tells them apart. With the frame kept, 400
    // x 200 is scaled by 0.96 and the black part starts at 100 * 0.96 = 96.
    QCOMPARE(blackSpan(kept, 96).first, 96);
}

void LogoTest::greyscaleThreshold()
{
    QImage grey(2, 1, QImage::Format_RGB32);
    grey.setPixelColor(0, 0, QColor(128, 128, 128));
    grey.setPixelColor(1, 0, QColor(129, 129, 129));
    // The box has the size of the image, so no scaling can blend the two pixels.
    LogoProcessor::Parameters p = box(2, 1);
    p.greyscaleBeforeMono = true;
    p.greyscaleThreshold = 128;
    const QImage canvas = LogoProcessor::prepare(grey, p);
    QCOMPARE(canvas.size(), QSize(2, 1));
    // The threshold is inclusive: a grey of 128 turns black, 129 stays white.
    QVERIFY(isBlack(canvas, 0, 0));
    QVERIFY(!isBlack(canvas, 1, 0));
}

void LogoTest::unknownAlignmentDrawsNothing()
{
    LogoProcessor::Parameters p = box(384, 384);
    p.alignment = 5;
    const QImage canvas = LogoProcessor::prepare(solid(1000, 500), p);
    // The canvas still gets its normal size and just stays white, so a caller cannot spot a bad
    // alignment from a null image. A box without width does return one.
    QCOMPARE(canvas.height(), 192);
    QCOMPARE(blackSpan(canvas, 96).first, -1);
    p.maxWidth = 0;
    QVERIFY(LogoProcessor::prepare(solid(10, 10), p).isNull());
}

void LogoTest::scaleRounding()
{
    PrintersFixture fixture;
    Printers *printers = fixture.load(false);
    QSignalSpy changed(printers, &Printers::logoScaleChanged);
    printers->setLogoScale(0.555f);
    QCOMPARE(printers->logoScale(), 0.56f);
    printers->setLogoScale(0.554f);
    QCOMPARE(printers->logoScale(), 0.55f);
    // Values are rounded to two decimals before they are compared with the stored one. 0.555 and
    // 0.554 each change it, while the 0.55 set next equals what is stored and emits nothing.
    QCOMPARE(changed.count(), 2);
    printers->setLogoScale(0.55f);
    QCOMPARE(changed.count(), 2);
}

void LogoTest::scaleBoundsTheBottomPadding()
{
    PrintersFixture fixture;
    Printers *printers = fixture.load(false);
    printers->setLogoMaxHeight(384);
    printers->setLogoMaxBottomPadding(400);
    printers->setLogoBottomPadding(250);
    printers->setLogoScale(0.5f);
    // The limit becomes 384 * 0.5 = 192, below the 400 set before, and the padding of 250 is
    // pulled down with it.
    QCOMPARE(printers->logoMaxBottomPadding(), 192);
    QCOMPARE(printers->logoBottomPadding(), 192);
}

void LogoTest::onlyWidthChangesRewriteThePreview()
{
    PrintersFixture fixture;
    Printers *printers = fixture.load(false);
    printers->setLogoToProcessPath(writeImage(fixture.folder("logo.png"), solid(1000, 500)));
    QSignalSpy done(printers, &Printers::logoProcessingDone);
    // Changing the height alone starts no processing, although an image has been chosen.
    printers->setLogoMaxHeight(356);
    QCOMPARE(done.count(), 0);
    QVERIFY(!QFileInfo::exists(printers->logoPreviewPath()));
    printers->setLogoMaxWidth(576);
    QCOMPARE(done.count(), 1);
    // The signal carries the height of the result: 1000 x 500 scaled to a width of 576 gives 288,
    // which fits under the 356 set above.
    QCOMPARE(done.first().first().toInt(), 288);
    QCOMPARE(printers->logoPreviewPath(), AppPaths::logoPreviewFilePath());
    const QImage preview(printers->logoPreviewPath());
    QCOMPARE(preview.size(), QSize(576, 288));
}

void LogoTest::unreadableImageShowsAnError()
{
    PrintersFixture fixture;
    // Errors are shown on the current printer, so one has to exist and be selected.
    fixture.presetPrinters({QJsonObject{{"index", 1}, {"name", "Casa"}, {"uuid", "u1"}}});
    Printers *printers = fixture.load(false);
    printers->setCurrentPrinter(1);
    QFile broken(fixture.folder("stricat.png"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    broken.close();
    QSignalSpy done(printers, &Printers::logoProcessingDone);
    printers->processLogo(broken.fileName());
    // The second failure signals again but does not add the same message a second time, as the
    // one-entry list below shows. A height of 0 in the signal marks the failure.
    printers->processLogo(broken.fileName());
    QCOMPARE(done.count(), 2);
    QCOMPARE(done.last().first().toInt(), 0);
    QVERIFY(printers->currentPrinter()->hasErrors());
    QCOMPARE(printers->currentPrinter()->errors(), QStringList{"Imaginea nu a putut fi deschisa"});
}

// The status page sets the roll's bounds before the user has chosen any image.
void LogoTest::boundsWithoutAChosenImageShowNoError()
{
    PrintersFixture fixture;
    fixture.presetPrinters({QJsonObject{{"index", 1}, {"name", "Casa"}, {"uuid", "u1"}}});
    Printers *printers = fixture.load(false);
    printers->setCurrentPrinter(1);
    QSignalSpy done(printers, &Printers::logoProcessingDone);
    printers->setLogoMaxHeight(356);
    // The width change that rewrites the preview once an image is chosen must stay silent here: no
    // signal and no error.
    printers->setLogoMaxWidth(576);
    printers->setLogoAlignment(2);
    printers->setLogoGreyscaleThreshold(90);
    QCOMPARE(done.count(), 0);
    QVERIFY(!printers->currentPrinter()->hasErrors());
    QVERIFY(printers->currentPrinter()->errors().isEmpty());
}

void LogoTest::resetKeepsTheAlignment()
{
    PrintersFixture fixture;
    Printers *printers = fixture.load(false);
    // Set to a value of its own, so that a reset that touched the alignment would show.
    printers->setLogoAlignment(2);
    printers->setLogoRemoveBordersAndFill(true);
    printers->setLogoGreyscaleThreshold(10);
    printers->resetLogoProcessingParameters();
    QCOMPARE(printers->logoAlignment(), 2);
    QCOMPARE(printers->logoRemoveBordersAndFill(), false);
    QCOMPARE(printers->logoGreyscaleThreshold(), 128);
    QCOMPARE(printers->logoScale(), 1.0f);
}

void LogoTest::uploadWithoutPreviewSendsNothing()
{
    PrintersFixture fixture;
    fixture.presetPrinters({QJsonObject{{"index", 1}, {"name", "Casa"}, {"uuid", "u1"}}});
    Printers *printers = fixture.load(false);
    printers->setCurrentPrinter(1);
    // An earlier test may have left a preview at this path, and the upload would then find a file
    // to send.
    QFile::remove(printers->logoPreviewPath());
    printers->uploadLogo();
    QCOMPARE(printers->currentPrinter()->errors(), QStringList{"Imaginea nu a putut fi deschisa"});
    // The missing file is noticed before anything is enqueued, so the printer gets the error and
    // no operation is left waiting.
    QCOMPARE(printers->currentPrinter()->pendingOperationCount(), 0);
}

QTEST_MAIN(LogoTest)
#include "tst_logo.moc"
