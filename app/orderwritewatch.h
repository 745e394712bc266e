#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// Which files of a folder a program still has open for writing. On Linux the kernel reports every write
// into a file of a watched folder and the close of each writer; a billing program that writes an order in
// place, pausing between lines, is seen as writing until it closes the file. Elsewhere nothing is known
// and no file counts as being written.
class OrderWriteWatch : public QObject
{
    Q_OBJECT
public:
    explicit OrderWriteWatch(const QString& folder, QObject* parent = nullptr);
    ~OrderWriteWatch() override;

    bool isBeingWritten(const QString& name) const { return m_writing.contains(name); }

signals:
    // A writer closed a file.
    void closed();

private:
    void readEvents();

    int m_fd = -1;
    QSet<QString> m_writing;
};
