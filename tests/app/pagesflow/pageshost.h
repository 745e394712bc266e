#pragma once

#include <QImage>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;
class Printers;

// The main window with the objects start-up publishes to it, for a child process on an X display.
class PagesHost : public QObject
{
    Q_OBJECT

public:
    PagesHost(bool runtime, QObject *parent = nullptr);
    ~PagesHost() override;

    bool load(QString *error);
    QQuickWindow *window() const { return m_window; }
    Printers *printers() const { return m_printers; }

    // Evaluates JavaScript with the main window as scope; helpers find() and page are defined.
    QVariant eval(const QString &code, QString *error = nullptr);
    // Processes events until the condition holds; false when it did not within the time.
    bool waitFor(const QString &condition, int timeoutMs, QString *last = nullptr);
    void settle(int ms);
    // Returns once the window has drawn a frame after this call; false when it drew none within timeoutMs.
    bool waitForFrame(int timeoutMs = 5000);
    QImage grab();
    // A left click at the centre of the item the expression names, as the mouse gives it; false when the
    // expression names no visible item.
    bool click(const QString &item, QString *error = nullptr);
    // The text as key presses into whatever has the keyboard focus, one character after the other.
    void type(const QString &text);
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The mouse moved over the centre of the item the expression names.
    bool hover(const QString &item, QString *error = nullptr);

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    Printers *m_printers = nullptr;
    QPoint centreOf(const QString &item, QString *error);

    bool m_runtime;
};
