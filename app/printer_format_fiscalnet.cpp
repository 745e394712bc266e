#include "orderformats.h"

#include <QCoreApplication>

OrderRequest parseFiscalNetOrder(QTextStream& stream, const QString& fileName, const OrderContext& context)
{
    stream.readAll();
    Q_UNUSED(context);
    Q_UNUSED(fileName);
    return OrderRequest::invalid({QCoreApplication::translate("Printer", "Formatul comenzii nu este inca disponibil.")});
}
