#pragma once

#include <QSortFilterProxyModel>
#include <QString>

// The printer list as the list page shows it: filtered by status and by a search over name, address
// and serial port, in the order of the source list.
class PrinterFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int statusFilter READ statusFilter WRITE setStatusFilter NOTIFY statusFilterChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // Source roles the filter reads; numbers of the printer list's roles.
    static constexpr int NameRole = 259;
    static constexpr int SerialPortNameRole = 273;
    static constexpr int IpRole = 278;
    static constexpr int HasErrorsRole = 281;
    static constexpr int HasWarningsRole = 283;
    static constexpr int ConfigurationIncompleteRole = 287;

    explicit PrinterFilterModel(QObject *parent = nullptr);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    int statusFilter() const { return m_statusFilter; }
    void setStatusFilter(int filter);
    int count() const;

    // Canonical decomposition, case folding, combining marks removed: "Ș", "ș" and "s" are one letter.
    static QString fold(const QString &text);

signals:
    void searchTextChanged();
    void statusFilterChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_searchText;
    int m_statusFilter = 0;
};
