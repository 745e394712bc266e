#pragma once

#include "nonfiscalitem.h"

#include <QList>

struct NonFiscalBill
{
    bool printHeader = false;
    bool printFooter = false;
    int userId = 0;
    int userPassword = 0;
    // Lines in order; the records belong to whoever built the bill.
    QList<NonFiscalItem *> items;
};
