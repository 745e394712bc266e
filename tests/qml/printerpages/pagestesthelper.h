#pragma once

#include "printer.h"

#include <QObject>

// What the page tests need of a printer that the user interface cannot set: states the printer core
// raises while it talks to a device.
class PagesTestHelper : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void setPaperRecoveryPending(QObject *printer, bool value)
    {
        if (auto *p = qobject_cast<Printer *>(printer))
            p->setPaperRecoveryPending(value);
    }
};
