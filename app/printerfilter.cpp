/*
 * Decides which source rows stay visible, by a status filter and by search words. Both setters
 * store the new value, run the filter again and then signal the change along with the count. The
 * search text and the row's texts go through the same folding, so case and diacritics do not
 * matter.
 */
#include "printerfilter.h"

#include <QRegularExpression>
#include <QStringList>

PrinterFilterModel::PrinterFilterModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // The count is computed from the visible rows, so each of these changes has to announce it.
    connect(this, &QAbstractItemModel::rowsInserted, this, &PrinterFilterModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &PrinterFilterModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &PrinterFilterModel::countChanged);
}

void PrinterFilterModel::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    invalidateFilter();
    emit searchTextChanged();
    emit countChanged();
}

void PrinterFilterModel::setStatusFilter(int filter)
{
    // The comparison uses the clamped value: setting 5 stores 2, and setting 2 afterwards signals
    // nothing.
    const int clamped = qBound(0, filter, 2);
    if (m_statusFilter == clamped)
        return;
    m_statusFilter = clamped;
    invalidateFilter();
    emit statusFilterChanged();
    emit countChanged();
}

int PrinterFilterModel::count() const
{
    return rowCount(QModelIndex());
}

QString PrinterFilterModel::fold(const QString &text)
{
    static const QRegularExpression marks(QStringLiteral("\\p{M}"));
    // Decomposition has to come first, because it splits a letter from its marks and only separate
    // marks can be removed.
    QString folded = text.normalized(QString::NormalizationForm_D).toCaseFolded();
    folded.remove(marks);
    return folded;
}

bool PrinterFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *source = sourceModel();
    if (!source)
        return false;
    const QModelIndex index = source->index(sourceRow, 0, sourceParent);
    bool hasError = index.data(HasErrorsRole).toBool();
    // An incomplete configuration counts as an error for status filter 1.
    if (!hasError)
        hasError = index.data(ConfigurationIncompleteRole).toBool();
    const bool hasWarning = index.data(HasWarningsRole).toBool();
    if (m_statusFilter == 1 && !hasError)
        return false;
    if (m_statusFilter == 2 && !hasWarning)
        return false;

    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = fold(m_searchText).split(blanks, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return true;
    // The blanks between the fields stop a search word from matching across the end of one and the
    // start of the next.
    const QString searched = fold(QStringList{index.data(NameRole).toString(), index.data(IpRole).toString(),
                                              index.data(SerialPortNameRole).toString()}
                                      .join(QLatin1Char(' ')));
    // Every word must occur, in any order and in any of the fields.
    for (const QString &part : parts) {
        if (!searched.contains(part))
            return false;
    }
    return true;
}
