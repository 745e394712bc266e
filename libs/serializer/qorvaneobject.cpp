#include "qorvaneobject.h"

#include <QMetaType>

namespace {

// Reading and writing the namespace list through the meta-object system needs its type registered
// before the first property access.
[[maybe_unused]] const int xmlNamespaceListType = qRegisterMetaType<QList<QOrvaneSerializer::QOrvaneXmlNamespace *>>();

} // namespace
