#pragma once

#include "item.h"

#include <QList>
#include <QString>

struct FiscalBill
{
    QString fiscalCode;
    int userId = 0;
    int userPassword = 0;
    // Lines in order; the records belong to whoever built the bill.
    QList<Item *> items;
};
