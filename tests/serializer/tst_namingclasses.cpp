/*
 * Checks the property behaviour of the three XML naming classes: setters emit when the value
 * changes and stay silent when it does not. The namespace list is compared by pointer and order,
 * and is also written and read through QMetaProperty, the way generic code would reach it.
 * QSignalSpy counts are running totals, so each expected count builds on the setter calls before
 * it.
 */
#include "qorvaneobject.h"
#include "qorvanexmlgrouping.h"
#include "qorvanexmlnamespace.h"

#include <QMetaProperty>
#include <QSequentialIterable>
#include <QSignalSpy>
#include <QTest>

using namespace QOrvaneSerializer;

class NamingClassesTest : public QObject
{
    Q_OBJECT

private slots:
    void objectTextsEmitOnChangeOnly();
    void namespaceListComparesPointersInOrder();
    void namespaceListThroughTheMetaObject();
    void groupingFlagAndSignalOrder();
    void namespaceHoldsItsTexts();
};

void NamingClassesTest::objectTextsEmitOnChangeOnly()
{
    QOrvaneObject object;
    QVERIFY(object.xmlName().isEmpty());
    QVERIFY(object.xmlPrefix().isEmpty());
    QSignalSpy name(&object, &QOrvaneObject::xmlNameChanged);
    QSignalSpy prefix(&object, &QOrvaneObject::xmlPrefixChanged);
    // A null name set on an object whose name is already empty is no change, so the spy stays at
    // 0.
    object.setXmlName(QString());
    QCOMPARE(name.count(), 0);
    object.setXmlName(QStringLiteral("Bon"));
    object.setXmlName(QStringLiteral("Bon"));
    QCOMPARE(name.count(), 1);
    object.setXmlPrefix(QStringLiteral("t"));
    object.setXmlPrefix(QStringLiteral("t"));
    QCOMPARE(prefix.count(), 1);
}

void NamingClassesTest::namespaceListComparesPointersInOrder()
{
    QOrvaneXmlNamespace a(QStringLiteral("a"), QStringLiteral("urn:a"));
    QOrvaneXmlNamespace b(QStringLiteral("b"), QStringLiteral("urn:b"));
    // Holds the same texts as a at another address, to show that the texts play no part in the
    // comparison.
    QOrvaneXmlNamespace sameAsA(QStringLiteral("a"), QStringLiteral("urn:a"));
    {
        // The inner scope destroys the object while a and b are still alive. Had the list owned
        // its entries, deleting these stack objects would break the checks that follow.
        QOrvaneObject object;
        QSignalSpy spy(&object, &QOrvaneObject::xmlNamespacesChanged);
        object.setXmlNamespaces({&a, &b});
        QCOMPARE(spy.count(), 1);
        object.setXmlNamespaces({&a, &b});
        QCOMPARE(spy.count(), 1);
        // The same two pointers in another order count as a change, so order is part of the value.
        object.setXmlNamespaces({&b, &a});
        QCOMPARE(spy.count(), 2);
        // Position 1 changes from &a to &sameAsA. Equal texts do not hide that, and the count goes
        // from 2 to 3.
        object.setXmlNamespaces({&b, &sameAsA});
        QCOMPARE(spy.count(), 3);
        object.setXmlNamespaces({&b});
        QCOMPARE(spy.count(), 4);
    }
    // The list does not own its entries.
    QCOMPARE(a.prefix(), QStringLiteral("a"));
    QCOMPARE(b.name(), QStringLiteral("urn:b"));
}

void NamingClassesTest::namespaceListThroughTheMetaObject()
{
    QOrvaneXmlNamespace a(QStringLiteral("a"), QStringLiteral("urn:a"));
    QOrvaneObject object;
    const QMetaObject *meta = object.metaObject();
    const QMetaProperty property = meta->property(meta->indexOfProperty("xmlNamespaces"));
    QVERIFY(property.isValid());
    QVERIFY(property.isStored() && property.isDesignable() && property.isScriptable() && property.isFinal());
    // The QVariant has to hold exactly this list type for the write to reach the setter without a
    // conversion.
    QVERIFY(property.write(&object, QVariant::fromValue(QList<QOrvaneXmlNamespace *>{&a})));
    QCOMPARE(object.xmlNamespaces().size(), 1);
    const QVariant read = property.read(&object);
    // Generic code does not know the element type at compile time, so the list must also be
    // walkable as a QSequentialIterable that yields the same pointer.
    QVERIFY(read.canConvert<QSequentialIterable>());
    const QSequentialIterable iterable = read.value<QSequentialIterable>();
    QCOMPARE(iterable.size(), 1);
    QCOMPARE(iterable.at(0).value<QOrvaneXmlNamespace *>(), &a);
}

void NamingClassesTest::groupingFlagAndSignalOrder()
{
    QOrvaneXmlGrouping grouping;
    QCOMPARE(grouping.group(), false);
    QSignalSpy group(&grouping, &QOrvaneXmlGrouping::groupChanged);
    grouping.setGroup(true);
    grouping.setGroup(true);
    QCOMPARE(group.count(), 1);
    QSignalSpy name(&grouping, &QOrvaneXmlGrouping::nameChanged);
    grouping.setName(QStringLiteral("Linii"));
    grouping.setName(QStringLiteral("Linii"));
    QCOMPARE(name.count(), 1);

    const QMetaObject *meta = grouping.metaObject();
    QStringList signalNames;
    // Starting at methodOffset leaves out the signals inherited from QObject, such as destroyed.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() == QMetaMethod::Signal)
            signalNames << QString::fromLatin1(meta->method(i).name());
    }
    // The meta-object lists signals in declaration order, so moving a signal in the class makes
    // this comparison fail.
    QCOMPARE(signalNames, (QStringList{"groupChanged", "nameChanged", "prefixChanged"}));
}

void NamingClassesTest::namespaceHoldsItsTexts()
{
    QOrvaneXmlNamespace ns(QStringLiteral("p"), QStringLiteral("urn:x"));
    QSignalSpy prefix(&ns, &QOrvaneXmlNamespace::prefixChanged);
    // The constructor already set this prefix, so setting it again must not emit.
    ns.setPrefix(QStringLiteral("p"));
    QCOMPARE(prefix.count(), 0);
    ns.setPrefix(QStringLiteral("q"));
    QCOMPARE(prefix.count(), 1);
    QCOMPARE(ns.prefix(), QStringLiteral("q"));
}

QTEST_GUILESS_MAIN(NamingClassesTest)
#include "tst_namingclasses.moc"
