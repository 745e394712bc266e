import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.platform as Platform
import "Controls" as AppControls

// The update card of the application settings page: every control acts on the update service at once.
AppControls.Card {
    id: card
    objectName: "UpdateCard"

    property var service: updateService
    property bool compactLayout: false

    readonly property bool managed: service.packageManagerManaged
    readonly property bool isError: service.state === "error"
    readonly property bool isGood: service.state === "success" || service.state === "ready"

    visible: !isIOS
    implicitHeight: column.implicitHeight + 32
    elevationLevel: 1
    borderColor: isError ? AppControls.OrvaneTheme.orvaneButton.dangerColor : AppControls.OrvaneTheme.orvaneSurface.borderColor

    function syncSwitches() {
        checkSwitch.checked = service.automaticCheckEnabled
        downloadSwitch.checked = service.automaticDownloadEnabled
        installSwitch.checked = isAndroid ? service.notifyWhenReadyEnabled : service.automaticInstallEnabled
    }

    Component.onCompleted: syncSwitches()

    Connections {
        target: card.service
        function onSettingsChanged() { card.syncSwitches() }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            AppControls.ThemedIcon {
                implicitWidth: 24
                implicitHeight: 24
                source: AppControls.OrvaneIcons.download
                color: AppControls.OrvaneTheme.brandBlue
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppControls.OrvaneLabel {
                    text: qsTr("Actualizări")
                    font.bold: true
                    font.pointSize: 12
                }
                AppControls.OrvaneLabel {
                    objectName: "installedVersion"
                    text: qsTr("Versiune instalată: %1").arg(card.service.currentVersion)
                    color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                }
            }
            AppControls.OrvButton {
                id: checkButton
                objectName: "checkButton"
                visible: !card.managed
                variant: "outlined"
                iconSource: AppControls.OrvaneIcons.refresh
                text: card.compactLayout ? qsTr("Verifică") : qsTr("Verifică acum")
                tooltip: qsTr("Verifică manual dacă există o versiune nouă")
                enabled: !card.service.busy && card.service.updatesConfigured
                onClicked: card.service.checkForUpdates(true)
            }
        }

        Rectangle {
            objectName: "statusStrip"
            visible: card.service.statusMessage !== ""
            Layout.fillWidth: true
            implicitHeight: statusRow.implicitHeight + 16
            radius: 8
            color: card.isError ? AppControls.OrvaneTheme.orvaneButton.dangerHoverColor
                                : card.isGood ? AppControls.OrvaneTheme.orvaneSurface.hoverColor
                                              : AppControls.OrvaneTheme.orvaneSurface.alternateColor
            RowLayout {
                id: statusRow
                anchors.fill: parent
                anchors.margins: 8
                spacing: 8
                AppControls.ThemedIcon {
                    implicitWidth: 20
                    implicitHeight: 20
                    source: card.isError ? AppControls.OrvaneIcons.error
                                         : card.isGood ? AppControls.OrvaneIcons.success : AppControls.OrvaneIcons.info
                    color: card.isError ? AppControls.OrvaneTheme.orvaneButton.dangerColor : AppControls.OrvaneTheme.brandBlue
                }
                AppControls.OrvaneLabel {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: card.service.statusMessage
                }
            }
        }

        Rectangle {
            objectName: "progressTrack"
            visible: card.service.state === "downloading"
            Layout.fillWidth: true
            implicitHeight: 7
            radius: 3.5
            color: AppControls.OrvaneTheme.orvaneSurface.alternateColor
            Rectangle {
                objectName: "progressBar"
                height: parent.height
                radius: parent.radius
                width: parent.width * Math.max(0, Math.min(1, card.service.downloadProgress))
                color: AppControls.OrvaneTheme.brandBlue
                Behavior on width { NumberAnimation { duration: 120 } }
            }
        }

        AppControls.OrvaneLabel {
            visible: card.service.releaseNotes !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: card.service.releaseNotes
            color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
        }

        GridLayout {
            Layout.fillWidth: true
            columns: card.compactLayout ? 1 : 3
            columnSpacing: 10
            rowSpacing: 8
            AppControls.OrvButton {
                objectName: "downloadButton"
                visible: card.service.updateAvailable && !card.service.readyToInstall
                Layout.fillWidth: card.compactLayout
                iconSource: AppControls.OrvaneIcons.download
                text: qsTr("Descarcă")
                tooltip: qsTr("Descarcă pachetul și verifică integritatea SHA-256")
                enabled: !card.service.busy
                onClicked: card.service.downloadUpdate()
            }
            AppControls.OrvButton {
                objectName: "installButton"
                visible: card.service.readyToInstall
                Layout.fillWidth: card.compactLayout
                iconSource: AppControls.OrvaneIcons.install
                text: isAndroid ? qsTr("Instalează APK") : qsTr("Instalează și repornește")
                tooltip: isAndroid ? qsTr("Așteaptă operațiile în curs și deschide instalarea Android")
                                   : qsTr("Așteaptă operațiile în curs, aplică actualizarea și repornește Tallomer")
                enabled: !card.service.busy
                onClicked: card.service.installUpdate()
            }
            Item {
                visible: !card.compactLayout
                Layout.fillWidth: true
            }
            AppControls.OrvButton {
                objectName: "localPackageButton"
                visible: !isAndroid && !card.managed
                Layout.fillWidth: card.compactLayout
                variant: "outlined"
                iconSource: AppControls.OrvaneIcons.openFolder
                text: qsTr("Pachet local…")
                tooltip: isLinux ? qsTr("Selectează manual un pachet ZIP pentru Linux")
                                 : isMacOS ? qsTr("Selectează manual un pachet ZIP pentru macOS")
                                           : qsTr("Selectează manual un pachet ZIP sau un setup")
                enabled: !card.service.busy
                onClicked: packageDialog.open()
            }
        }

        Rectangle {
            visible: !card.managed
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppControls.OrvaneTheme.orvaneSurface.borderColor
        }

        AppControls.AppSwitch {
            id: checkSwitch
            objectName: "automaticCheckSwitch"
            visible: !card.managed
            Layout.fillWidth: true
            text: qsTr("Verifică automat actualizările")
            description: isAndroid ? qsTr("Serviciul Tallomer verifică în fundal chiar dacă interfața este închisă.")
                                   : qsTr("Verificarea se face în fundal, fără a întrerupe imprimarea.")
            onToggled: card.service.automaticCheckEnabled = checked
        }
        AppControls.AppSwitch {
            id: downloadSwitch
            objectName: "automaticDownloadSwitch"
            visible: !card.managed
            enabled: checkSwitch.checked
            Layout.fillWidth: true
            text: qsTr("Descarcă automat pachetul")
            description: isAndroid ? qsTr("Serviciul descarcă și verifică APK-ul; instalarea rămâne întotdeauna manuală.")
                                   : qsTr("Instalarea rămâne manuală până când activezi și opțiunea următoare.")
            onToggled: card.service.automaticDownloadEnabled = checked
        }
        AppControls.AppSwitch {
            id: installSwitch
            objectName: "automaticInstallSwitch"
            visible: !card.managed
            enabled: isAndroid ? downloadSwitch.checked : checkSwitch.checked
            Layout.fillWidth: true
            text: isAndroid ? qsTr("Notifică atunci când actualizarea este pregătită")
                            : qsTr("Instalează automat după terminarea operațiilor")
            description: isAndroid ? qsTr("Notificarea deschide Tallomer. Instalarea pornește numai după ce apeși explicit Instalează APK.")
                                   : qsTr("Tallomer intră în mentenanță, așteaptă imprimările active și apoi repornește.")
            onToggled: {
                if (isAndroid) {
                    card.service.notifyWhenReadyEnabled = checked
                    return
                }
                if (checked)
                    downloadSwitch.checked = true
                card.service.automaticInstallEnabled = checked
            }
        }
        AppControls.OrvaneLabel {
            objectName: "lastCheckLine"
            visible: !card.managed
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pointSize: 8.5
            color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
            text: qsTr("Ultima verificare: %1 · interval: %2 ore").arg(card.service.lastCheckText).arg(card.service.checkIntervalHours)
        }
    }

    Platform.FileDialog {
        id: packageDialog
        title: qsTr("Selectează pachetul de actualizare")
        fileMode: Platform.FileDialog.OpenFile
        nameFilters: [isLinux ? qsTr("Pachete Linux (*.zip)") : isMacOS ? qsTr("Pachete macOS (*.zip)")
                              : isAndroid ? qsTr("Pachete Android (*.apk)") : qsTr("Pachete de actualizare (*.zip *.exe)")]
        onAccepted: card.service.installLocalPackage(file)
    }
}
