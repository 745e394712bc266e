/*
 * Supplies small QObject classes whose properties a serializer can walk through the meta-object
 * system. Record covers the value kinds and points to a Leaf and an EmptyModel, Steered answers
 * questions about its own properties through specially named invokable methods, and NoProperties
 * has nothing of its own to write. Constructors are invokable, so an instance can be made from the
 * meta-object alone. Defaults and the setter log are chosen so that a test can tell a value that
 * was written from one that was left alone.
 */
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// Objects with the kinds of properties the program's records carry, and the naming conventions.

class Leaf : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY changed)
    Q_PROPERTY(int weight READ weight WRITE setWeight NOTIFY changed)
public:
    // Q_INVOKABLE lets QMetaObject::newInstance build a Leaf with a parent, which is how a nested
    // object can be created from a property's type.
    Q_INVOKABLE explicit Leaf(QObject *parent = nullptr) : QObject(parent) {}
    QString label() const { return m_label; }
    void setLabel(const QString &v) { m_label = v; emit changed(); }
    int weight() const { return m_weight; }
    void setWeight(int v) { m_weight = v; emit changed(); }
signals:
    void changed();
private:
    QString m_label;
    int m_weight = 0;
};

// A list model with no rows, used for a property whose value is a pointer to a model. It adds no
// properties, so as a plain object it has nothing to show.
class EmptyModel : public QAbstractListModel
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit EmptyModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex & = QModelIndex()) const override { return 0; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
};

// Text, number and flag setters append their name to m_log, which records the order in which they
// ran; the other setters leave no trace. No setter here emits changed, so a test has to read the
// values back instead of waiting for the signal.
class Record : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY changed)
    Q_PROPERTY(bool flag READ flag WRITE setFlag NOTIFY changed)
    Q_PROPERTY(double ratio READ ratio WRITE setRatio NOTIFY changed)
    Q_PROPERTY(uint big READ big WRITE setBig NOTIFY changed)
    Q_PROPERTY(qint64 wide READ wide WRITE setWide NOTIFY changed)
    Q_PROPERTY(QStringList words READ words WRITE setWords NOTIFY changed)
    Q_PROPERTY(QList<int> numbers READ numbers WRITE setNumbers NOTIFY changed)
    Q_PROPERTY(QVariantMap map READ map WRITE setMap NOTIFY changed)
    Q_PROPERTY(QVariantHash hash READ hash WRITE setHash NOTIFY changed)
    Q_PROPERTY(QVariantList list READ list WRITE setList NOTIFY changed)
    Q_PROPERTY(Leaf *leaf READ leaf WRITE setLeaf NOTIFY changed)
    Q_PROPERTY(EmptyModel *rows READ rows WRITE setRows NOTIFY changed)
    Q_PROPERTY(QString readOnly READ readOnly NOTIFY changed)
    Q_PROPERTY(QString log READ log NOTIFY changed)
public:
    // The model is made here and parented to the record. A reader that swaps the pointer or builds
    // a second model can therefore be caught by counting the record's children.
    Q_INVOKABLE explicit Record(QObject *parent = nullptr) : QObject(parent), m_rows(new EmptyModel(this)) {}

    QString text() const { return m_text; }
    void setText(const QString &v) { m_text = v; m_log += QStringLiteral("text;"); }
    int number() const { return m_number; }
    void setNumber(int v) { m_number = v; m_log += QStringLiteral("number;"); }
    bool flag() const { return m_flag; }
    void setFlag(bool v) { m_flag = v; m_log += QStringLiteral("flag;"); }
    double ratio() const { return m_ratio; }
    void setRatio(double v) { m_ratio = v; }
    uint big() const { return m_big; }
    void setBig(uint v) { m_big = v; }
    qint64 wide() const { return m_wide; }
    void setWide(qint64 v) { m_wide = v; }
    QStringList words() const { return m_words; }
    void setWords(const QStringList &v) { m_words = v; }
    QList<int> numbers() const { return m_numbers; }
    void setNumbers(const QList<int> &v) { m_numbers = v; }
    QVariantMap map() const { return m_map; }
    void setMap(const QVariantMap &v) { m_map = v; }
    QVariantHash hash() const { return m_hash; }
    void setHash(const QVariantHash &v) { m_hash = v; }
    QVariantList list() const { return m_list; }
    void setList(const QVariantList &v) { m_list = v; }
    Leaf *leaf() const { return m_leaf; }
    // Stores the pointer without taking ownership. The caller gives the leaf a parent, or keeps it
    // alive for as long as the record uses it.
    void setLeaf(Leaf *v) { m_leaf = v; }
    EmptyModel *rows() const { return m_rows; }
    void setRows(EmptyModel *v) { m_rows = v; }
    // Has no setter and returns a constant, so it can be written out, but a stored value cannot
    // change it.
    QString readOnly() const { return QStringLiteral("fixed"); }
    QString log() const { return m_log; }

signals:
    void changed();

private:
    QString m_text;
    // Number starts at 7 and flag at true, unlike the values of a default-constructed int or bool.
    // A null that resets them gives 0 and false, while an absent key leaves 7 and true.
    int m_number = 7;
    bool m_flag = true;
    double m_ratio = 0;
    uint m_big = 0;
    qint64 m_wide = 0;
    QStringList m_words;
    QList<int> m_numbers;
    QVariantMap m_map;
    QVariantHash m_hash;
    QVariantList m_list;
    Leaf *m_leaf = nullptr;
    EmptyModel *m_rows = nullptr;
    QString m_log;
};

// Uses the three naming conventions.
class Steered : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString secret READ secret WRITE setSecret NOTIFY changed)
    Q_PROPERTY(QString shown READ shown WRITE setShown NOTIFY changed)
    Q_PROPERTY(QString renamed READ renamed WRITE setRenamed NOTIFY changed)
    Q_PROPERTY(QList<Leaf *> leaves READ leaves NOTIFY changed)
public:
    Q_INVOKABLE explicit Steered(QObject *parent = nullptr) : QObject(parent) {}
    QString secret() const { return m_secret; }
    void setSecret(const QString &v) { m_secret = v; }
    QString shown() const { return m_shown; }
    void setShown(const QString &v) { m_shown = v; }
    QString renamed() const { return m_renamed; }
    void setRenamed(const QString &v) { m_renamed = v; }
    QList<Leaf *> leaves() const { return m_leaves; }

    // The property name sits in the middle of the method name: get_secret_serializable speaks for
    // secret. Renaming a property means renaming its method too, since no compiler check ties them
    // together.
    Q_INVOKABLE bool get_secret_serializable() const { return false; }
    Q_INVOKABLE bool get_shown_serializable() const { return true; }
    Q_INVOKABLE QString get_renamed_alias() const { return QStringLiteral("aliasName"); }
    // The leaves property has no WRITE function, so a list read from outside comes in here as
    // plain QObject pointers. The old entries are dropped from the list but not deleted. An object
    // that is not a Leaf becomes a null entry, so the positions and the size still match the
    // input.
    Q_INVOKABLE void set_leaves_list(QList<QObject *> list)
    {
        m_leaves.clear();
        for (QObject *o : list)
            m_leaves.append(qobject_cast<Leaf *>(o));
    }

signals:
    void changed();

private:
    QString m_secret;
    QString m_shown;
    QString m_renamed;
    QList<Leaf *> m_leaves;
};

// Its sole property is the objectName inherited from QObject, which makes it the case for telling
// inherited properties from own ones.
class NoProperties : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit NoProperties(QObject *parent = nullptr) : QObject(parent) {}
};
