/*
 * Starts the real program on a virtual X display and judges screenshots of its main window in each
 * theme, and of the notice shown when another instance holds the lock. The test executable has two
 * roles: run normally it drives the tests, and run with --grab it saves one picture of the display
 * and exits. Each test polls by launching that second role until the picture fits or a minute has
 * passed. The display is shared by all tests, so each program must be gone before the next one
 * starts.
 */
#include "xvfbdisplay.h"
#include "programrunner.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QSharedMemory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Log text that marks the end of start-up; windowInEachTheme() takes no screenshot before it
// appears.
const QByteArray kListening = "[STARTUP] activation endpoint listening";

struct HeaderStops
{
    QColor start;
    QColor middle;
};

// A name other than light or dark gets the blue stops.
HeaderStops headerStops(const QString &theme)
{
    if (theme == QLatin1String("light"))
        return {QColor(0x33, 0x41, 0x55), QColor(0x47, 0x55, 0x69)};
    if (theme == QLatin1String("dark"))
        return {QColor(0x0D, 0x4F, 0x80), QColor(0x0B, 0x3F, 0x67)};
    return {QColor(0x0B, 0x3F, 0x75), QColor(0x0D, 0x5B, 0x9D)};
}

// Compares channel by channel, limits included: with tolerance 6, a red of 0xF8 accepts 242 to
// 254.
bool near(const QColor &a, const QColor &b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Finds the smallest rectangle around all pixels that are not black, which works because the empty
// display is black. The image must have 32 bits per pixel, since the scan lines are read as QRgb.
// An entirely black image gives a null rectangle.
QRect drawnArea(const QImage &image)
{
    // The start values lie outside the image on the opposite sides, so the first drawn pixel
    // replaces all four.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte, which is 0xff in an RGB32 image even where the pixel
            // is black.
            if ((line[x] & 0xffffff) != 0) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    // Both corners are inclusive: left 0 and right 1023 make a width of 1024.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Why a screenshot does not show the window in that theme; empty when it does.
QString renderingProblem(const QImage &shot, const QString &theme)
{
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    const QRect window = drawnArea(image);
    // Accepts 1024 x 768 with 4 pixels of play. A null rectangle has width 0 and returns here too,
    // before any pixel is read at a position derived from it.
    if (window.width() < 1020 || window.width() > 1028 || window.height() < 764 || window.height() > 772)
        return QStringLiteral("window area is %1x%2").arg(window.width()).arg(window.height());
    const QColor titleBar = image.pixelColor(window.left() + 4, window.top() + 4);
    if (!near(titleBar, QColor(0xF8, 0xF9, 0xFA), 6))
        return QStringLiteral("title bar is %1").arg(titleBar.name());
    // Half way across the header the gradient lies between its first and middle stops.
    const HeaderStops stops = headerStops(theme);
    // The middle stop sits at 0.56 of the width, so the centre is about 0.893 of the way to it.
    // For the light theme red goes from 51 to 71, which gives about 69.
    const qreal t = 0.5 / 0.56;
    const QColor expected = QColor::fromRgbF(stops.start.redF() + (stops.middle.redF() - stops.start.redF()) * t,
                                             stops.start.greenF() + (stops.middle.greenF() - stops.start.greenF()) * t,
                                             stops.start.blueF() + (stops.middle.blueF() - stops.start.blueF()) * t);
    const QColor header = image.pixelColor(window.left() + window.width() / 2, window.top() + 38 + 6);
    if (!near(header, expected, 14))
        return QStringLiteral("header is %1, expected about %2").arg(header.name(), expected.name());
    qint64 luminance = 0;
    int samples = 0;
    QSet<QRgb> colours;
    // Every third pixel in both directions is enough for a mean. The top 140 and the bottom 60
    // rows are left out so that the header does not sway it.
    for (int y = window.top() + 140; y < window.bottom() - 60; y += 3) {
        for (int x = window.left(); x < window.right(); x += 3) {
            const QRgb pixel = image.pixel(x, y);
            luminance += qGray(pixel);
            ++samples;
        }
    }
    // Unlike the brightness, colours are collected from every pixel, since smoothed text edges add
    // many shades in very few places.
    for (int y = window.top(); y <= window.bottom(); ++y)
        for (int x = window.left(); x <= window.right(); ++x)
            colours.insert(image.pixel(x, y));
    const qint64 mean = luminance / qMax(1, samples);
    // The conditional picks the test itself: dark fails above 90, the other themes fail below 200,
    // on a scale of 0 to 255.
    if (theme == QLatin1String("dark") ? mean > 90 : mean < 200)
        return QStringLiteral("page brightness %1 does not fit the theme").arg(mean);
    if (colours.size() < 200)
        return QStringLiteral("only %1 colours: nothing was drawn but flat areas").arg(colours.size());
    return QString();
}

} // namespace

class MainWindowScreensTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowInEachTheme_data();
    void windowInEachTheme();
    void alreadyRunningNotice();

private:
    bool startDisplay();
    QImage grabDisplay(const QString &path);

    // Holds one home folder per program run and is removed together with the test object.
    QTemporaryDir m_dir;
    XvfbDisplay m_xvfb;
    QString m_display;
};

bool MainWindowScreensTest::startDisplay()
{
    if (!m_xvfb.start(120, 7))
        return false;
    m_display = m_xvfb.name();
    return true;
}

void MainWindowScreensTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A skip in initTestCase() skips all the tests, so a machine without Xvfb reports no failure.
    if (!startDisplay())
        QSKIP("Xvfb is not installed or no display could be started");
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
}

void MainWindowScreensTest::cleanupTestCase()
{
    m_xvfb.stop();
}

// Takes the picture in a child process, because a Qt application is tied to one display once
// started and this one may run on another. A null image means the child failed or took over 20
// seconds; an older file at the same path is then not read by mistake.
QImage MainWindowScreensTest::grabDisplay(const QString &path)
{
    QProcess grabber;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    grabber.setProcessEnvironment(env);
    // Runs this same executable; main() recognises the argument pair.
    grabber.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--grab"), path});
    if (!grabber.waitForFinished(20000) || grabber.exitCode() != 0)
        return QImage();
    return QImage(path);
}

void MainWindowScreensTest::windowInEachTheme_data()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("light") << QStringLiteral("light");
    QTest::newRow("blue") << QStringLiteral("blue");
    QTest::newRow("dark") << QStringLiteral("dark");
}

void MainWindowScreensTest::windowInEachTheme()
{
    QFETCH(QString, theme);
    ProgramRunner runner(m_dir.filePath(theme), newInstanceId());
    // Written before the start, so the program finds the theme name when it reads its settings.
    ProgramRunner::writeConfig(runner.configFile(), "[App]\nThemeName=" + theme.toUtf8() + "\n");

    QProcess program;
    QProcessEnvironment env = runner.environment();
    // Replaces the offscreen platform that runner.environment() sets, which would draw nothing on
    // the display.
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    // Log lines may go to stderr, and merging lets waitForOutput() find them in a single stream.
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(TALLOMER_BINARY), QStringList());
    QByteArray output;
    QVERIFY2(waitForOutput(program, output, kListening), output.constData());

    // The window is mapped and painted a little after start-up; look until it shows or time runs out.
    const QString path = QDir(QStringLiteral(SCREENSHOT_DIR)).filePath(QStringLiteral("mainwindow-%1.png").arg(theme));
    QString problem = QStringLiteral("no screenshot taken");
    QDeadlineTimer deadline(60000);
    // Ends early when the program dies; the last problem found is then reported.
    while (!deadline.hasExpired() && program.state() == QProcess::Running) {
        const QImage shot = grabDisplay(path);
        problem = shot.isNull() ? QStringLiteral("the display could not be grabbed") : renderingProblem(shot, theme);
        if (problem.isEmpty())
            break;
        QTest::qWait(250);
    }
    // Comes before the check because a failing QVERIFY2 leaves the function at once. Waiting makes
    // sure the window has left the shared display before the next row looks at it.
    program.kill();
    program.waitForFinished();
    QVERIFY2(problem.isEmpty(), qPrintable(problem + QLatin1Char('\n') + QString::fromUtf8(output)));
    qInfo().noquote() << "screenshot:" << path;
}

void MainWindowScreensTest::alreadyRunningNotice()
{
    // An instance that holds the lock but does not answer: the second start shows its notice.
    const QString instanceId = newInstanceId();
    QSharedMemory holder;
    // The key has to be the one the program builds itself, instance id, a dot and the user id;
    // otherwise it would start normally and never show the notice. The segment lives as long as
    // this local object.
    holder.setKey(instanceId + QLatin1Char('.') + QString::number(::getuid()));
    QVERIFY(holder.create(1));
    ProgramRunner runner(m_dir.filePath(QStringLiteral("notice")), instanceId);
    ProgramRunner::writeConfig(runner.configFile(), "[App]\nThemeName=dark\n");

    QProcess program;
    QProcessEnvironment env = runner.environment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(TALLOMER_BINARY), QStringList());
    QByteArray output;
    // Waits for a different line than the other test, as this start does not reach normal
    // operation.
    QVERIFY2(waitForOutput(program, output, "showing the notice"), output.constData());

    const QString path = QDir(QStringLiteral(SCREENSHOT_DIR)).filePath(QStringLiteral("already-running-notice.png"));
    QString problem = QStringLiteral("no screenshot taken");
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && program.state() == QProcess::Running) {
        const QImage shot = grabDisplay(path).convertToFormat(QImage::Format_RGB32);
        const QRect area = shot.isNull() ? QRect() : drawnArea(shot);
        // Stays the reported problem unless both size and position fit, so a failure shows what
        // was measured.
        problem = QStringLiteral("notice area is %1x%2").arg(area.width()).arg(area.height());
        // Centred on the screen, 520 x 282, with the dark theme's header gradient at its top.
        if (qAbs(area.width() - 520) <= 2 && qAbs(area.height() - 282) <= 2
            && qAbs(area.center().x() - shot.width() / 2) <= 2 && qAbs(area.center().y() - shot.height() / 2) <= 2) {
            // Four pixels from the left edge the gradient has hardly moved, so the dark start
            // colour is compared without interpolation.
            const QColor header = shot.pixelColor(area.left() + 4, area.top() + 28);
            problem = near(header, QColor(0x0D, 0x4F, 0x80), 16) ? QString() : QStringLiteral("header is %1").arg(header.name());
            if (problem.isEmpty())
                break;
        }
        QTest::qWait(250);
    }
    program.kill();
    program.waitForFinished();
    QVERIFY2(problem.isEmpty(), qPrintable(problem + QLatin1Char('\n') + QString::fromUtf8(output)));
}

int main(int argc, char **argv)
{
    // Tested before anything else, so the child never runs the tests and starts further children.
    // Each branch creates its own QGuiApplication, as a process may have only one at a time.
    if (argc == 3 && qstrcmp(argv[1], "--grab") == 0) {
        QGuiApplication app(argc, argv);
        QScreen *screen = QGuiApplication::primaryScreen();
        // Window 0 means the whole screen. A missing screen or a failed save gives exit code 1,
        // which grabDisplay() turns into a null image.
        return screen && screen->grabWindow(0).save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    QGuiApplication app(argc, argv);
    MainWindowScreensTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindowscreens.moc"
