/*
 * Declares a Qt list model whose rows are Printer objects, with the setup, discovery, logo and
 * closing state kept beside those rows. Views read through data() and the roles, while C++ callers
 * and QML reach the same printers through the public slots and invokable functions. Setup work
 * acts on the printer that editedPrinter() picks, and Bluetooth pairing remembers that printer as
 * its target, because the answer arrives later by signal. The Bluetooth manager has to be created
 * before a Bluetooth slot is called.
 */
#pragma once

#include "printerworker.h"
#include "usbdevicedescriptor.h"
#include "usbmodel.h"

#include <QAbstractListModel>
#include <QBluetoothDeviceInfo>
#include <QBluetoothSocket>
#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <QVariantList>

// The header mostly holds pointers to these classes, so declarations are enough and a change in
// printer.h does not rebuild everything that includes this header. A source file that calls into
// one of them has to include its full header itself, as the Bluetooth source does for Printer and
// Validation.
class Printer;
class PrinterWorker;
class Settings;
class Validation;
class UsbModel;
class BluetoothModel;
namespace QOrvaneBluetooth {
class ClassicSerialManager;
}

// The properties of type Printer* make the generated meta-object code need the complete Printer
// class, which the forward declaration above does not give. This macro puts the include into that
// generated code only, so the header itself stays free of it.
Q_MOC_INCLUDE("printer.h")

// The Bluetooth Serial Port Profile service.
extern const QUuid DatecsSerialPortUuid;

// The configured printers: the list model the interface shows, the one way the interface, the HTTP
// server and the update service reach a printer, the stored "App/Printers" record, each printer's
// driver connection, the setup wizard's checks and connection tests, device discovery and the device
// work the interface asks for. GUI thread only.
class Printers : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(Printer* currentPrinter READ currentPrinter WRITE setCurrentPrinter NOTIFY currentPrinterChanged)
    Q_PROPERTY(Printer* currentPrinterCopy READ currentPrinterCopy WRITE setCurrentPrinterCopy NOTIFY currentPrinterCopyChanged)
    Q_PROPERTY(bool appInitializing READ appInitializing WRITE setAppInitializing NOTIFY appInitializingChanged)
    Q_PROPERTY(bool appAboutToClose READ appAboutToClose WRITE setAppAboutToClose NOTIFY appAboutToCloseChanged)
    Q_PROPERTY(uint minAvailablePrinterIndex READ minAvailablePrinterIndex WRITE setMinAvailablePrinterIndex NOTIFY minAvailablePrinterIndexChanged)
    Q_PROPERTY(QString logoToProcessPath READ logoToProcessPath WRITE setLogoToProcessPath NOTIFY logoToProcessPathChanged)
    Q_PROPERTY(int logoMaxWidth READ logoMaxWidth WRITE setLogoMaxWidth NOTIFY logoMaxWidthChanged)
    Q_PROPERTY(int logoMaxHeight READ logoMaxHeight WRITE setLogoMaxHeight NOTIFY logoMaxHeightChanged)
    Q_PROPERTY(int logoAlignment READ logoAlignment WRITE setLogoAlignment NOTIFY logoAlignmentChanged)
    Q_PROPERTY(bool logoGreyscaleBeforeMono READ logoGreyscaleBeforeMono WRITE setLogoGreyscaleBeforeMono NOTIFY logoGreyscaleBeforeMonoChanged)
    Q_PROPERTY(int logoGreyscaleThreshold READ logoGreyscaleThreshold WRITE setLogoGreyscaleThreshold NOTIFY logoGreyscaleThresholdChanged)
    Q_PROPERTY(bool logoRemoveBordersAndFill READ logoRemoveBordersAndFill WRITE setLogoRemoveBordersAndFill NOTIFY logoRemoveBordersAndFillChanged)
    Q_PROPERTY(float logoScale READ logoScale WRITE setLogoScale NOTIFY logoScaleChanged)
    Q_PROPERTY(int logoBottomPadding READ logoBottomPadding WRITE setLogoBottomPadding NOTIFY logoBottomPaddingChanged)
    Q_PROPERTY(int logoMaxBottomPadding READ logoMaxBottomPadding WRITE setLogoMaxBottomPadding NOTIFY logoMaxBottomPaddingChanged)
    Q_PROPERTY(bool canAddNewPrinter READ canAddNewPrinter NOTIFY canAddNewPrinterChanged)
    Q_PROPERTY(int count READ count NOTIFY canAddNewPrinterChanged)
    Q_PROPERTY(bool hasFileConfigurationErrors READ hasFileConfigurationErrors NOTIFY hasFileConfigurationErrorsChanged)
    Q_PROPERTY(bool runtimeAvailable READ runtimeAvailable CONSTANT)

public:
    // The values start after Qt::UserRole so that they cannot collide with the roles Qt uses
    // itself. Qt::UserRole is 256, so IndexRole is 257, UuidRole 258 and the last one,
    // PrinterObjectRole, 289. They count up by position, so a role inserted in the middle shifts
    // all those after it; code must use the names and not the numbers.
    enum Role {
        IndexRole = Qt::UserRole + 1,
        UuidRole,
        NameRole,
        NewOrderDirectoryRole,
        IssueOrderDirectoryRole,
        ErrOrderDirectoryRole,
        AnafDirectoryRole,
        AnswerFileRole,
        WriteErrInDifferentFileRole,
        AddFileNameToErrorMessageRole,
        ErrFileRole,
        AddDateTimeToMovedFilesRole,
        PrintOrdersAtStartUpRole,
        FillPayDifferenceWithCashRole,
        FiscalPrinterTypeRole,
        ConnectionTypeRole,
        SerialPortNameRole,
        BaudRateRole,
        DataBitsRole,
        ParityRole,
        StopBitsRole,
        IpRole,
        PortRole,
        LanPasswordRole,
        HasErrorsRole,
        ErrorsRole,
        HasWarningsRole,
        WarningsRole,
        HasInfoRole,
        InfosRole,
        ConfigurationIncompleteRole,
        ConfigurationErrorsRole,
        PrinterObjectRole,
    };
    Q_ENUM(Role)

    // Record keys that are run-time state, never stored.
    static const QStringList RuntimeRecordKeys;
    // Family (FpType) -> USB vendor id as decimal text.
    static QHash<int, QString> m_vendorIdHash;

    // The runtime flag can only be chosen here: it is kept in the const m_runtime and read through
    // runtimeAvailable(), whose property is CONSTANT and therefore has no change signal.
    explicit Printers(QObject* parent = nullptr, bool runtime = true);
    // Child objects still alive when the destructor body ends, such as the Bluetooth manager, are
    // deleted by QObject's own destructor. By then the members of this class, with its timers and
    // hashes, are already gone, so a child must not call back into this object from its
    // destructor.
    ~Printers() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Views written in QML reach a role by the name returned here and not by its number, so a
    // changed name breaks the delegates that use it without any compile error.
    QHash<int, QByteArray> roleNames() const override;

    // The rows, in row order; this object is the parent of every listed printer.
    QList<Printer*> printers;

    Printer* currentPrinter() const;
    Printer* currentPrinterCopy() const;
    // The printer the setup pages edit: the wizard printer (index 0) itself, else the current copy.
    Printer* editedPrinter() const;
    bool appInitializing() const { return m_appInitializing; }
    bool appAboutToClose() const { return m_appAboutToClose; }
    uint minAvailablePrinterIndex() const { return m_minAvailablePrinterIndex; }
    bool canAddNewPrinter() const;
    // The count property has no signal of its own and is announced by canAddNewPrinterChanged.
    // Code that adds or removes a row must emit that signal even when the answer of
    // canAddNewPrinter() stays the same, or bindings to count keep the old number. The cast
    // narrows the list's 64-bit size on 64-bit builds.
    int count() const { return int(printers.size()); }
    bool hasFileConfigurationErrors() const;
    bool runtimeAvailable() const { return m_runtime; }
    PrinterWorker* temporaryFiscalPrinter() const;
    UsbModel* usbModel() const;
    // This is neither a property nor invokable, so it is open to C++ callers only; QML cannot bind
    // to it, unlike the logo settings further down.
    QString logoPreviewPath() const { return m_logoPreviewPath; }
    int printingCount() const { return m_printingCount; }
    // A close and an update hand-over wait while this holds: a printer has a receipt, report, cash
    // operation or maintenance queued or running, or an order-file run whose archive move must follow its
    // answer. A status read holds nothing: a printer that does not answer keeps its reads going for long.
    bool holdsWorkThatMustFinish() const;
    int printersBusyCount() const { return m_printersBusy; }

    // There is one set of logo settings for the whole list, not one per printer. Code that
    // switches to another printer has to decide whether the values left from the previous logo
    // still apply.
    QString logoToProcessPath() const { return m_logoToProcessPath; }
    int logoMaxWidth() const { return m_logoMaxWidth; }
    int logoMaxHeight() const { return m_logoMaxHeight; }
    int logoAlignment() const { return m_logoAlignment; }
    bool logoGreyscaleBeforeMono() const { return m_logoGreyscaleBeforeMono; }
    int logoGreyscaleThreshold() const { return m_logoGreyscaleThreshold; }
    bool logoRemoveBordersAndFill() const { return m_logoRemoveBordersAndFill; }
    float logoScale() const { return m_logoScale; }
    int logoBottomPadding() const { return m_logoBottomPadding; }
    int logoMaxBottomPadding() const { return m_logoMaxBottomPadding; }

    // Writes the whole list to "App/Printers"; false when the record could not be built or written.
    bool savePrintersSettings();
    // The stored record of one printer (sealed passwords, runtime keys removed).
    QJsonObject printerRecord(Printer* printer, bool* sealed = nullptr) const;

    // A printer name made fit for a file or folder name; "Imprimanta_<index>" when nothing is left.
    static QString folderNameFor(const QString& name, int index);

    // Order folders (file mode).
    void validateCurrentPrinterFolder(QString key, QString path, QString label);
    void validateListPrintersFolder(QString path, QString label);
    bool ensureFileModeConfiguration(Printer* printer);

    // Status polling.
    bool requestPrinterStatus(Printer* printer, QString command, bool showBusy, bool emitGotConnectionResponse);
    void updateStatusPollInterval();
    // The returned timer is a member of this object: callers may connect to it or start it, but
    // must not delete it or keep the pointer longer than the list lives.
    QTimer* pollTimer() { return &m_pollTimer; }
    int printersInitializing() const { return m_printersInitializing; }

    QString getVendorIdForFiscalPrinterType(int type) const;

    // These are plain public functions and not slots, so Q_INVOKABLE is what lets QML call them by
    // name.
    Q_INVOKABLE QVariantList auditPrinterOptions() const;
    // The printer is identified by its uuid here, while slots such as printReport() and
    // testConnection() take its name. Both are QString, so the compiler does not notice when one
    // is passed for the other.
    Q_INVOKABLE bool applyRemoteStatus(QString printerUuid, QStringList errors, QStringList warnings, QStringList info);
    Q_INVOKABLE QVariantList fileExamples(QString fileType) const;
    Q_INVOKABLE QVariantList fileExamplesForPrinter(QString printerUuid) const;
    Q_INVOKABLE QString fileExampleContent(QString resourcePath) const;
    Q_INVOKABLE QString fileExampleContentForPrinter(QString printerUuid, QString resourcePath) const;
    Q_INVOKABLE bool runFileExample(QString printerUuid, QString resourcePath);

signals:
    void printerSaved(bool saved);
    void vatRatesSaved(bool saved);
    void payMethodsSaved(bool saved);
    void monetarCompleted(bool queued);
    void currentPrinterChanged();
    void currentPrinterCopyChanged();
    void allPrintersDonePrinting();
    void appAboutToCloseChanged();
    void usbModelReady(UsbModel* _usbModel);
    void usbTestFinished(bool success, bool uncertain, QString message);
    void bluetoothTestFinished(bool success, bool uncertain, QString message);
    // Ends a pairing with either result. A failure can come without any pairing having begun, when
    // the chosen row is gone or its address is not valid. On success the message differs depending
    // on whether a serial port name was found, so listeners must go by the flag and not by the
    // text.
    void bluetoothSetupFinished(bool success, QString message);
    // A failure can be emitted from inside forgetBluetoothDevice() itself, before that call
    // returns, when the row is not usable. Listeners must therefore be connected before the slot
    // is called.
    void bluetoothForgetFinished(bool success, QString message);
    // Emitted with a model that is still empty, just before the search starts, and filled while
    // devices are found. A new search creates a new model and deletes the former one, so a
    // receiver has to switch to the new pointer each time. The model stays owned by this object.
    void bluetoothModelReady(BluetoothModel* _bluetoothModel);
    // The argument is a row of the Bluetooth model and not of the printer list. It is emitted when
    // a search meets the address that the edited, already saved printer has stored, so the page
    // can show that device as selected.
    void currentBluetoothDeviceDiscovered(int _index);
    void bluetoothMacStaleAssociationDetected();
    void bluetoothDiscoveryStarted();
    // This can arrive with no bluetoothDiscoveryStarted before it: a search refused for the
    // printer type or for want of an adapter reports its reason here straight away.
    void bluetoothDiscoveryFinished(QString errorMessage);
    void minAvailablePrinterIndexChanged();
    void canAddNewPrinterChanged();
    void errorAtInitialization();
    void printerErrorNotification(QString _printerName, QStringList _errors);
    void logoToProcessPathChanged();
    void logoMaxWidthChanged();
    void logoMaxHeightChanged();
    void logoAlignmentChanged();
    void logoGreyscaleBeforeMonoChanged();
    void logoGreyscaleThresholdChanged();
    void logoRemoveBordersAndFillChanged();
    void logoScaleChanged();
    void logoBottomPaddingChanged();
    void logoMaxBottomPaddingChanged();
    void logoProcessingDone(int height);
    void appInitializingChanged();
    void hasFileConfigurationErrorsChanged();
    void fileModePreparationFinished(QStringList failedPrinters);
    // The signal belongs to the list and not to one printer, so it carries the uuid by which a
    // listener tells whose test has ended.
    void fileExampleTestFinished(QString printerUuid, bool success, QStringList errors, QStringList warnings,
                                 QStringList info);
    void configurationChanged();

public slots:
    // List model.
    Printer* getPrinterByListId(int id);
    // Two numberings meet here: a position in the list and the printer's own index. They are not
    // interchangeable, because index 0 is kept for the wizard printer while row 0 is simply the
    // first row.
    int getListIdByPrinterId(int id);
    PrinterWorker* getFiscalPrinter(QString printerName);
    Printer* getPrinter(QString printerName);
    QStringList printerNames() const;
    void setCurrentPrinter(Printer* newCurrentPrinter);
    // Overload resolution matters with literals: setCurrentPrinter(0) calls this version with the
    // number 0, while setCurrentPrinter(nullptr) calls the pointer version and means no printer. A
    // connect() by member pointer needs qOverload to say which one is meant. The currentPrinter
    // property writes through the pointer version.
    void setCurrentPrinter(int idx);
    void printerStartedPrinting();
    void printerFinishedPrinting();
    void waitFinishPrinting();
    void setAppAboutToClose(bool newAppAboutToClose);
    void movePrinterByHasError(QString _printerName);
    void refreshPrinterRow(Printer* _printer);
    bool containsPrinter(QString _printerName);
    void incrementPrintersBusy();
    void decrementPrintersBusy();
    void setAppInitializing(bool value);

    // Start-up.
    void initializePrinters();

    // Driver connections.
    PrinterWorker* createFiscalPrinterConnection(Printer* _targetPrinter, QString usbPath = QString());
    void releaseAllSerialConnections();

    // Setup wizard checks.
    void resetValidation();
    bool validateSetupStep_All();
    bool validateSetupStep_General();
    bool validateSetupStep_Connection();
    bool validateSetupStep_Folders();
    bool validateSetupStep_AnswerFiles();
    bool validateSetupStep_PaymentMethods();
    bool validateSetupStep_Vat();

    // File mode.
    void preparePrintersForFileMode();

    // Adding, editing and deleting.
    Printer* newPrinter();
    void savePrinter();
    void deletePrinter(int idx);
    void copyCurrentPrinter(bool _copyFiscalPrinter = false);
    void setCurrentPrinterCopy(Printer* copy);
    void restoreCurrentPrinter();
    void discardCurrentPrinterCopy();
    void setMinAvailablePrinterIndex(uint value);

    // USB devices.
    void getUSBs();
    void receivedUsbModelData(QList<UsbDeviceDescriptor> devicesInfo);
    void assignUsbDevice(int _index);

    // Bluetooth devices.
    void startBluetoothDiscoveryAgent();
    // Stopping also drops the model of found devices, so row numbers taken from it are useless
    // afterwards. Calls to assignBluetoothDevice() or forgetBluetoothDevice() have to come before
    // this one, otherwise they are refused.
    void stopBluetoothDiscoveryAgent();
    void addBluetoothDevice(QBluetoothDeviceInfo _bluetoothDevice);
    // The argument is a row of the current Bluetooth model. The call returns while pairing may
    // still be running; the outcome comes through bluetoothSetupFinished. Asking again for the
    // same device on the same printer during that time is ignored.
    void assignBluetoothDevice(int _index);
    void forgetBluetoothDevice(int _index);
    // Cancels a running setup and clears the channel, the serial port name, both validation flags
    // and the driver connection of the edited printer. The stored address and service uuid stay,
    // so the device is still known afterwards.
    void resetBluetoothConnection();
    void bluetoothConnectionAttemptStateChanged(QBluetoothSocket::SocketState _state);
    // The printer the last started pairing or forgetting is for, or null.
    Printer* bluetoothTargetPrinter() const;

    // Device work asked for by the interface.
    void printReport(int repType, QString printerName);
    void printReportInterval(int repType, QDate from, QDate to);
    void monetar(bool isAdd, QString value, QString desc, QString printerName);
    bool printNonFiscalText(QString text, int alignment, bool bold, bool italic, bool underline, bool doubleHeight,
                            bool printHeader, bool printFooter);
    void getVatRates(int idx);
    bool getPayMethods(int idx);
    void cancelRecepit();
    void closeFiscalReceiptWithCash();
    void closeNonFiscalReceipt();

    // Connection tests and test receipts.
    void testConnection(QString printerName);
    void testNewPrinterConnection();
    void testCopyPrinterConnection();
    void createTemporaryFiscalPrinter();
    void destroyTemporaryFiscalPrinter();
    void resetTemporaryFiscalPrinter();
    void tryPrintTestReceiptOnUSB(int _deviceInfoIndex);
    void tryPrintTestReceiptOnBluetooth(int _bluetoothDeviceIndex);

    // Logo.
    void setLogoToProcessPath(QString value);
    void setLogoMaxWidth(int value);
    void setLogoMaxHeight(int value);
    void setLogoAlignment(int value);
    void setLogoGreyscaleBeforeMono(bool value);
    void setLogoGreyscaleThreshold(int value);
    void setLogoRemoveBordersAndFill(bool value);
    void setLogoScale(float value);
    void setLogoBottomPadding(int value);
    void setLogoMaxBottomPadding(int value);
    void processLogo(QString _pathToImage);
    void uploadLogo();
    void resetLogoProcessingParameters();

    // Printer core members.
    void saveVatRates();
    void savePayMethods();
    void syncEditedPrinterPayMethods();
    bool acknowledgeCurrentPrinterLastFileError(QString expectedError);
    void ensurePrinterHeartbeat(Printer* printer);
    void getAllPrintersStatus(QSet<QString> availablePaths);
    void checkCurrentPrinterStatus();

private:
    // Private to C++ callers, but Q_INVOKABLE keeps it callable by name through the meta-object.
    // Such calls hold the name as text, so a rename has to look for them too; the compiler will
    // not find them.
    Q_INVOKABLE void TryReconnectAll();

    // Start-up.
    void setUpPollTimer();
    void setUpCloseWatch();
    QJsonArray readStoredList();
    static bool storedListLacksUuid(const QJsonArray& stored);
    // The resave pointer is an output shared by the steps of restoring: renumberRepeatedIndexes()
    // and applyStoredRecord() take one as well, so several steps can report into a single flag.
    QList<Printer*> restorePrinters(const QJsonArray& stored, bool* resave);
    void renumberRepeatedIndexes(const QList<Printer*>& inStoredOrder, bool* resave);
    int takeFreshIndex(const QSet<int>& used);
    void warnAboutRepeatedNames();
    void startRestoredPrinter(Printer* printer);
    void prepareFileModeAtStartup();
    void logStartupSummary() const;
    void showDeferredError(const QString& message, const QString& printerName);

    // Closing.
    void endCloseWhenIdle();

    // The stored record.
    bool saveAutomatically();
    bool keepUnreadableListAside();
    void sealKeptAsidePasswords();
    void forgetRetypedSeals();

    // Saving a printer.
    bool saveRefusedWhileBusy(Printer* current, Printer* copy);
    bool saveRefusedByValidation(Printer* current, Printer* copy);
    Printer* replaceSavedPrinter(Printer* current, Printer* copy);
    void handOverConnection(Printer* current, Printer* copy);
    Printer* insertWizardPrinter(Printer* printer);
    void prepareFoldersAfterChange(Printer* saved);
    void releaseSetupLeftovers();
    void recordPrinterSaved(Printer* saved, bool isNew, const QJsonObject& before, bool stored);
    void finishSave(Printer* saved, bool stored);
    void removeDriverSequenceFile(Printer* printer);

    // Order folders.
    QString printerFolderFor(Printer* printer, const QString& mainFolder) const;
    QStringList storedFolderClashes(Printer* printer) const;
    void recheckHeldPrinters(Printer* except);
    bool folderUsedByOtherPrinter(const QString& folder, const Printer* printer) const;

    void onCommunicationTypeChanged(QString newCommunicationType, quint16 newPort);
    void connectPrinter(Printer* printer, bool forwardWithLog);
    void applyStoredRecord(Printer* printer, const QJsonObject& record, bool* resave);
    void reportValidation(const QString& message);
    void reportRefusal(const QString& message);
    Printer* editedPrinterForStep(bool makeCopy);
    bool printerHasLiveWorker(Printer* printer) const;
    int queueUiOperation(Printer* printer, int type, int priority, const QString& command,
                         std::function<void(PrinterWorker*, int)> call);
    void addImageError();
    void reprocessChosenLogo();
    // Must run before the Bluetooth slots are used, since they call m_bluetoothManager without
    // testing it for null.
    void createBluetoothManager();
    void finishBluetoothSetupWithError(QString message);
    void finishBluetoothForget(bool success, QString message);
    void restoreSuspendedPrinter();
    void heartbeatTick(Printer* printer);
    void chooseHeartbeatInterval(Printer* printer, QTimer* timer);

    bool m_printing = false;
    // A QPointer turns null by itself when the printer is deleted, so a removed printer reads as
    // no current printer instead of leaving a dangling pointer. Code that uses it must test for
    // null each time and not keep the raw pointer across calls that may delete printers.
    QPointer<Printer> m_currentPrinter;
    QPointer<Printer> m_currentPrinterCopy;
    QPointer<PrinterWorker> m_temporaryFiscalPrinter;
    Settings* m_settings = nullptr;
    // Setup errors from the Bluetooth code do not go through this pointer; that code asks
    // Validation::GetInstance() each time.
    Validation* m_validation = nullptr;
    // This and the next two are separate counters with separate readers: printersBusyCount(),
    // printersInitializing() and printingCount(). A change to one leaves the other two as they
    // were.
    int m_printersBusy = 0;
    int m_printersInitializing = 0;
    int m_printingCount = 0;
    bool m_appAboutToClose = false;
    // While closing, looks again for the moment no printer holds work that must finish.
    QTimer m_closeWatch;
    QPointer<UsbModel> m_usbModel;
    // A BluetoothModel.
    QPointer<QObject> m_bluetoothModel;
    // Created with this object as its parent, so Qt deletes it with the list and it must not be
    // deleted by hand.
    QOrvaneBluetooth::ClassicSerialManager* m_bluetoothManager = nullptr;
    // Kept apart from the edited printer because the manager may answer after the user has moved
    // on to another one; the result must reach the printer the work was started for. It is a
    // QPointer since that printer may be deleted in the meantime.
    QPointer<Printer> m_bluetoothTargetPrinter;
    // Forgetting a device writes this too, so an equal address alone does not prove that a pairing
    // is running. After forgetting a device, pairing it again finds the same printer and the same
    // address here, and only m_bluetoothSetupActive being false lets the new request through.
    QString m_pendingBluetoothAddress;
    // True from the moment assignBluetoothDevice() starts a pairing until it succeeds, fails or is
    // reset. Forgetting a device does not set it.
    bool m_bluetoothSetupActive = false;
    QTimer m_pollTimer;
    // Starts at 1 because index 0 marks the printer that the setup wizard is still creating.
    uint m_minAvailablePrinterIndex = 1;
    QString m_logoPreviewPath;
    QString m_logoToProcessPath;
    int m_logoMaxWidth = 0;
    int m_logoMaxHeight = 0;
    int m_logoAlignment = 1;
    bool m_logoGreyscaleBeforeMono = false;
    int m_logoGreyscaleThreshold = 128;
    bool m_logoRemoveBordersAndFill = true;
    float m_logoScale = 1.0f;
    int m_logoBottomPadding = 0;
    int m_logoMaxBottomPadding = 0;
    bool m_appInitializing = false;
    const bool m_runtime;
    // The saved printer whose link and signals a test of its copy took over.
    QPointer<Printer> m_suspendedPrinter;
    // Stored sealed passwords that did not open here, written back as they were until retyped.
    struct KeptSeals
    {
        QString lanPassword;
        QString fpPassword;
    };
    // The key is a plain pointer, so unlike the QPointer members an entry does not vanish with its
    // printer. Whatever deletes or replaces a printer has to drop or move the entry, or a later
    // printer allocated at the same address would be given the passwords of the old one.
    QHash<Printer*, KeptSeals> m_keptSeals;
    // The stored list text that could not be read; null once read or kept aside.
    QString m_unreadableStoredText;
};
