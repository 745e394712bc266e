/*
 * Converts QObject trees to JSON and back by walking Qt meta-objects, so classes need no mapping
 * code beyond their optional hooks. On the way out, serializeObject reads each property and hands
 * it to serializeValue, which goes back to serializeObject for object pointers and to
 * serializeArray or serializeDictionary for containers. On the way in, deserializeObject and
 * deserializeJson both run applyKeys, which matches keys to properties and passes each hit to
 * writeValue; that one builds child objects or turns to deserializeArray. The methods are static
 * and share nothing but the type name pattern. Hooks are found by name at run time, so renaming a
 * property means renaming its hooks too.
 */
#pragma once

#include <QAbstractItemModel>
#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QMetaType>
#include <QObject>
#include <QRegularExpression>
#include <QSequentialIterable>
#include <QString>
#include <QVariant>

#include <functional>
#include <type_traits>

namespace QOrvaneSerializer {

static const QString XmlTypeStrings[3] = {QStringLiteral("XmlNone"), QStringLiteral("XmlElement"),
                                          QStringLiteral("XmlAttribute")};

// Maps the properties an object's own class declares to a JSON object and back. A class can steer the
// mapping of property P with the invokables get_P_serializable() -> bool, get_P_alias() -> QString and
// set_P_list(QList<QObject*>).
class OrvaneSerializer
{
public:
    OrvaneSerializer() = delete;

    // One pattern per process, built by the serializer library.
    static const QRegularExpression m_arrayTypeRegex;

    // T is a pointer to a QObject class; a null one gives an empty JSON object, not a JSON null.
    // The meta-object comes from the instance, so a call through QObject * still sees the most
    // derived class.
    template <typename T>
    static QJsonObject serializeObject(T const &object)
    {
        QJsonObject json;
        if (!object)
            return json;
        QObject *target = const_cast<QObject *>(static_cast<const QObject *>(object));
        const QMetaObject *meta = target->metaObject();
        // Starting at propertyOffset leaves out inherited properties, objectName among them. For a
        // class that adds two properties to a base with four, the loop visits only indexes 4 and
        // 5.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QString name = QString::fromLatin1(property.name());
            const QVariant value = property.read(target);
            QString key;
            bool skip = false;
            const QByteArray serializable = QStringLiteral("get_%1_serializable").arg(name).toLatin1();
            const QByteArray alias = QStringLiteral("get_%1_alias").arg(name).toLatin1();
            // Hooks are looked up only among the methods the most derived class adds, the same
            // range rule as for the properties.
            for (int m = meta->methodOffset(); m < meta->methodCount(); ++m) {
                const QMetaMethod method = meta->method(m);
                if (method.name() == serializable) {
                    bool keep = false;
                    // A hook that cannot be invoked, for instance because it does not return bool,
                    // counts as a refusal, and the property is left out.
                    if (!method.invoke(target, Qt::DirectConnection, Q_RETURN_ARG(bool, keep)) || !keep)
                        skip = true;
                } else if (method.name() == alias) {
                    QString aliasName;
                    method.invoke(target, Qt::DirectConnection, Q_RETURN_ARG(QString, aliasName));
                    key = aliasName;
                }
            }
            if (skip)
                continue;
            // An empty alias, also the result of an alias hook that failed to run, falls back to
            // the property name. QJsonObject::insert replaces, so of two properties with the same
            // key the later one stays.
            if (key.isEmpty())
                key = name;
            json.insert(key, serializeValue(property.name(), value, meta));
        }
        return json;
    }

    // Decides by the exact meta type first, then by whether the type is a pointer to a QObject
    // class, and last by what the variant can be converted to. Object pointers and containers
    // recurse, so a cycle of object properties would not end.
    static QJsonValue serializeValue(char const *name, QVariant const &value, QMetaObject const *meta)
    {
        if (!value.isValid() || value.isNull())
            return QJsonValue(QJsonValue::Null);
        const QMetaType type = value.metaType();
        switch (type.id()) {
        case QMetaType::Bool:
            return QJsonValue(value.toBool());
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
            return QJsonValue(static_cast<qint32>(value.toInt()));
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
            return QJsonValue(static_cast<qint64>(value.toLongLong()));
        case QMetaType::Double:
        case QMetaType::Float:
            return QJsonValue(value.toDouble());
        case QMetaType::QString: {
            const QString text = value.toString();
            // In Qt 6 QVariant::isNull does not look inside a QString, so a null string gets past
            // the check at the top and is turned into JSON null here. An empty but non-null string
            // stays "".
            if (text.isNull())
                return QJsonValue(QJsonValue::Null);
            return QJsonValue(text);
        }
        case QMetaType::QVariantMap:
            return serializeDictionary(value.toMap());
        case QMetaType::QVariantHash:
            return serializeDictionary(value.toHash());
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            return serializeArray(value.value<QSequentialIterable>(), meta);
        case QMetaType::QObjectStar: {
            QObject *object = value.value<QObject *>();
            if (!object)
                return QJsonValue(QJsonValue::Null);
            return serializeObject<QObject *>(object);
        }
        default:
            break;
        }
        // Covers pointers to QObject subclasses, whose type id is not QObjectStar. The variant
        // stores the pointer itself, so constData is the address of that pointer. Reading it as
        // QObject * relies on QObject being the first base class, which moc demands.
        if (type.flags().testFlag(QMetaType::PointerToQObject)) {
            QObject *object = *static_cast<QObject *const *>(value.constData());
            if (!object)
                return QJsonValue(QJsonValue::Null);
            return serializeObject<QObject *>(object);
        }
        // The order matters: string comes last, so that a type which also converts to a list or a
        // map keeps its structure. A QUrl, for example, ends up as its text.
        Q_UNUSED(name)
        if (value.canConvert<QVariantList>())
            return serializeArray(value.value<QSequentialIterable>(), meta);
        if (value.canConvert<QVariantHash>())
            return serializeDictionary(value.value<QVariantHash>());
        if (value.canConvert<QVariantMap>())
            return serializeDictionary(value.value<QVariantMap>());
        if (value.canConvert<QString>())
            return QJsonValue(value.toString());
        // A type without a usable conversion becomes null; serializeObject still writes its key,
        // while serializeDictionary drops the entry.
        return QJsonValue(QJsonValue::Null);
    }

    // Null elements are kept so that positions do not shift: a list of 1, an invalid variant and 3
    // becomes [1,null,3].
    static QJsonArray serializeArray(QSequentialIterable const &sequence, QMetaObject const *meta)
    {
        QJsonArray array;
        for (const QVariant &element : sequence)
            array.append(serializeValue("", element, meta));
        return array;
    }

    // M is a QVariantMap or QVariantHash; both offer the key() and value() iterators used here.
    // Entries that convert to null are left out, unlike in objects and arrays: {"a":1,"b":null}
    // comes out as {"a":1}.
    template <typename M>
    static QJsonValue serializeDictionary(M const &dictionary)
    {
        QJsonObject json;
        for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
            const QJsonValue converted = serializeValue(qPrintable(it.key()), it.value(), nullptr);
            if (!converted.isNull())
                json.insert(it.key(), converted);
        }
        return json;
    }

    // Gives one object per array element, in order. An element that is not a JSON object reads as
    // an empty one, so it still yields a T with its initial values.
    template <typename T>
    static QList<T *> FromJson(QJsonArray array, QObject *parent)
    {
        QList<T *> objects;
        for (const QJsonValue &element : array) {
            qDebug() << "In for FromJson";
            objects.append(deserializeObject<T>(element.toObject(), parent));
        }
        return objects;
    }

    // T needs a constructor that accepts a QObject * parent, and the caller receives the raw
    // pointer. Only properties that T itself declares can be filled, because the search starts at
    // propertyOffset; the nested objects go through deserializeJson, which has no such limit.
    template <typename T>
    static T *deserializeObject(QJsonObject const &json, QObject *parent)
    {
        T *object = new T(parent);
        const QMetaObject *meta = object->metaObject();
        applyKeys(json, object, meta, meta->propertyOffset(), true);
        return object;
    }

    // Fills an existing object and leaves properties without a key as they are. The search starts
    // at property 0, so inherited properties, even objectName, can be set from JSON. A null object
    // or meta makes the call do nothing.
    template <typename T>
    static void deserializeJson(QJsonObject json, T *object, QMetaObject const *meta)
    {
        if (!object || !meta)
            return;
        applyKeys(json, object, meta, 0, false);
    }

    // Works from the textual type name because the element type is needed to build the elements.
    // Strings and ints are written as a typed list; object pointers are built one by one and
    // handed over through the set_P_list hook.
    template <typename T>
    static void deserializeArray(QJsonArray const &array, QMetaProperty const &property, T *object)
    {
        const QString typeName = QString::fromLatin1(property.typeName());
        QString element;
        if (typeName == QLatin1String("QStringList")) {
            element = QStringLiteral("QString");
        } else {
            const QRegularExpressionMatch match = m_arrayTypeRegex.match(typeName);
            if (!match.hasMatch()) {
                qWarning() << "Failed to deserialize array with type:" << typeName;
                return;
            }
            // Group 2 is the text between the angle brackets, with a trailing star kept:
            // QList<Item*> gives "Item*". The star is needed, since the lookup below is for the
            // pointer type.
            element = match.captured(2);
        }
        if (element == QLatin1String("QString")) {
            const QVariant list = getArray<QString>(array, [](const QJsonValue &v) { return v.toString(); });
            property.write(object, list);
            return;
        }
        if (element == QLatin1String("int")) {
            // Elements of the wrong kind are not dropped but take the default of the conversion:
            // [1,"x",2] becomes 1, 0, 2. The string branch gives empty strings in the same way.
            const QVariant list = getArray<int>(array, [](const QJsonValue &v) { return v.toInt(); });
            property.write(object, list);
            return;
        }
        // fromName knows only types registered with the meta type system, so an element class must
        // be registered under this very name before its first array arrives. Otherwise the
        // property keeps its old value.
        const QMetaType elementType = QMetaType::fromName(element.toLatin1());
        const QMetaObject *elementMeta = elementType.isValid() ? elementType.metaObject() : nullptr;
        if (!elementMeta) {
            qWarning() << "Failed to deserialize array with type:" << typeName;
            return;
        }
        QList<QObject *> built;
        for (const QJsonValue &value : array) {
            // newInstance finds only constructors marked Q_INVOKABLE that take a QObject *; for
            // others it returns null and the element is skipped. The owning object is passed as
            // the parent argument.
            QObject *instance = elementMeta->newInstance(Q_ARG(QObject *, object));
            if (!instance)
                continue;
            deserializeJson<QObject>(value.toObject(), instance, elementMeta);
            built.append(instance);
        }
        // The objects are collected as QList<QObject *>, which does not convert to a list of a
        // subclass pointer, so property.write cannot take them and the class's own setter must.
        // For a property "items" that is set_items_list, and unlike the alias hooks it may be
        // inherited.
        const QMetaObject *meta = object->metaObject();
        const QByteArray setter = QStringLiteral("set_%1_list").arg(QString::fromLatin1(property.name())).toLatin1();
        for (int m = 0; m < meta->methodCount(); ++m) {
            const QMetaMethod method = meta->method(m);
            if (method.name() == setter) {
                method.invoke(object, Qt::DirectConnection, Q_ARG(QList<QObject *>, built));
                return;
            }
        }
        // qFatal ends the process. An empty JSON array gets here too, so each object list property
        // that can receive an array needs its setter.
        qFatal("set_%s_list method not implemented", property.name());
    }

    // The variant holds exactly a QList<E>, which matches the type of the property it is written
    // to. The converter runs once per element, so the list is as long as the array.
    template <typename E>
    static QVariant getArray(QJsonArray const &array, std::function<E(QJsonValue const &)> converter)
    {
        QList<E> list;
        list.reserve(array.size());
        for (const QJsonValue &value : array)
            list.append(converter(value));
        return QVariant::fromValue(list);
    }

private:
    // A list model behind a pointer property belongs to its object; a stored value never replaces it.
    static bool isListModelPointer(const QMetaProperty &property)
    {
        // The declared type of the property decides, not the object it points to, so the answer is
        // the same while the pointer is null.
        const QMetaType type = property.metaType();
        if (!type.flags().testFlag(QMetaType::PointerToQObject))
            return false;
        const QMetaObject *meta = type.metaObject();
        return meta && meta->inherits(&QAbstractItemModel::staticMetaObject);
    }

    // Takes each JSON key in turn and gives it to the first property whose name or alias equals
    // it; keys without a match are ignored. The get_P_serializable hook is not asked here, so a
    // key that is present is written even for a property left out on the way to JSON.
    template <typename T>
    static void applyKeys(const QJsonObject &json, T *object, const QMetaObject *meta, int firstProperty,
                          bool logObject)
    {
        for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
            const QString key = it.key();
            for (int i = firstProperty; i < meta->propertyCount(); ++i) {
                const QMetaProperty property = meta->property(i);
                QString name = QString::fromLatin1(property.name());
                const QByteArray alias = QStringLiteral("get_%1_alias").arg(name).toLatin1();
                for (int m = meta->methodOffset(); m < meta->methodCount(); ++m) {
                    const QMetaMethod method = meta->method(m);
                    if (method.name() != alias)
                        continue;
                    QString aliasName;
                    method.invoke(object, Qt::DirectConnection, Q_RETURN_ARG(QString, aliasName));
                    // The name is replaced only if the alias equals the key, so a property with an
                    // alias still answers to its own name as well: "id" with the alias "ID"
                    // accepts both.
                    if (!aliasName.isEmpty() && aliasName == key)
                        name = key;
                }
                if (key != name)
                    continue;
                if (logObject)
                    qDebug() << "deserializeObject";
                qDebug() << "deserializeValue" << property.metaType().id();
                writeValue(it.value(), property, object);
                // One key sets at most one property. Inherited properties have the lower indexes
                // and therefore win when the search starts at 0.
                break;
            }
        }
    }

    template <typename T>
    static void writeValue(const QJsonValue &value, const QMetaProperty &property, T *object)
    {
        // The generic containers must be handled before the array check: deserializeArray knows no
        // element class for a QVariantList and would drop the value with a warning.
        switch (property.metaType().id()) {
        case QMetaType::QVariantMap:
            property.write(object, value.toVariant().toMap());
            return;
        case QMetaType::QVariantList:
            property.write(object, value.toVariant().toList());
            return;
        case QMetaType::QVariantHash:
            property.write(object, value.toVariant().toHash());
            return;
        case QMetaType::QVariant:
            property.write(object, value.toVariant());
            return;
        default:
            break;
        }
        if (value.isArray()) {
            qDebug() << "deserializeArray" << value.toArray();
            deserializeArray<T>(value.toArray(), property, object);
            return;
        }
        // Null, scalars and objects all stop here for a list model. Without this a JSON null would
        // clear the pointer and an object would put a new model in its place.
        if (isListModelPointer(property))
            return;
        switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            // An invalid variant resets a resettable property; otherwise Qt writes a
            // default-constructed value.
            property.write(object, QVariant());
            return;
        case QJsonValue::Bool:
            property.write(object, value.toBool());
            return;
        case QJsonValue::Double:
            // JSON numbers arrive as double, and QMetaProperty::write converts to the property's
            // type, so 3.0 sets an int property to 3.
            property.write(object, value.toDouble());
            return;
        case QJsonValue::String:
            property.write(object, value.toString());
            return;
        case QJsonValue::Object: {
            const QMetaObject *childMeta = property.metaType().metaObject();
            if (!childMeta || !property.metaType().flags().testFlag(QMetaType::PointerToQObject))
                return;
            // The child is created from the declared property type, not from anything in the JSON,
            // and needs an invokable constructor taking a QObject *.
            QObject *child = childMeta->newInstance(Q_ARG(QObject *, object));
            if (!child)
                return;
            deserializeJson<QObject>(value.toObject(), child, childMeta);
            // The variant is built with the property's own pointer type from the address of child;
            // it copies the pointer, not the object. The child is filled before the write, so the
            // setter sees it complete.
            property.write(object, QVariant(property.metaType(), &child));
            return;
        }
        case QJsonValue::Array:
            return;
        }
    }
};

} // namespace QOrvaneSerializer
