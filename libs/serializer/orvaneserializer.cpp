/*
 * Defines the one static pattern that splits a QList type name into its parts.
 */
#include "orvaneserializer.h"

namespace QOrvaneSerializer {

const QRegularExpression OrvaneSerializer::m_arrayTypeRegex(QStringLiteral("^(QList)<([^\\*]+(\\*){0,1})>$"));

} // namespace QOrvaneSerializer
