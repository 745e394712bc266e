/*
 * Holds the visible errors, a flag and a buffer of held-back entries, with properties and signals
 * that the interface can bind to. Callers reach the shared object through GetInstance.
 */
#pragma once

#include <QObject>
#include <QStringList>

// Process-wide collector of the errors the user must see; the main window shows them in one dialog.
class Validation : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasError READ hasError WRITE setHasError NOTIFY hasErrorChanged)
    Q_PROPERTY(QStringList errors READ errors WRITE setErrors NOTIFY errorsChanged)

public:
    explicit Validation(QObject *parent = nullptr);
    ~Validation() override;

    static Validation *GetInstance();

    bool hasError() const { return m_hasError; }
    QStringList errors() const { return m_errors; }
    void setErrors(const QStringList &errors);
    void addErrors(const QStringList &list, const QString &printerName = QString(), bool bypassBuffer = false);

signals:
    void hasErrorChanged();
    void errorsChanged();

public slots:
    void setHasError(bool newHasError);
    void addError(const QString &newError, const QString &printerName = QString(), bool bypassBuffer = false);
    void reset();
    void unBuffer();
    void setShouldBufferErrors(bool _value);
    bool getShouldBufferErrors();

private:
    // Set by GetInstance and cleared by the destructor of the object it points to.
    static Validation *currentValidation;

    bool m_hasError = false;
    // Read at each addErrors call; switching it off does not release entries already in m_buffer,
    // unBuffer does.
    bool m_shouldBufferErrors = false;
    QStringList m_errors;
    QStringList m_buffer;
};
