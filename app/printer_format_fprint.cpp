#include "orderformats.h"

#include <QCoreApplication>

OrderRequest parseFPrintOrder(QTextStream& stream, const OrderContext& context)
{
    stream.readAll();
    Q_UNUSED(context);

    return OrderRequest::invalid({QCoreApplication::translate("Printer", "Formatul comenzii nu este inca disponibil.")});
}
