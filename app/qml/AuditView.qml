import QtQuick
import QtQuick.Controls
import "Controls" as AppControls

// Opens at once with a busy indicator; the content loads behind it.
AppControls.OrvanePage {
    id: page
    objectName: "AuditView.qml"
    title: initialPrinterName !== "" ? qsTr("Audit · %1").arg(initialPrinterName) : qsTr("Audit operații")

    property string initialPrinterUuid: ""
    property string initialPrinterName: ""
    property bool contentLoadStarted: false
    property bool waitingForAuditQuery: false
    property bool auditResultReady: false
    property bool showPageLoader: true
    readonly property alias content: contentLoader.item

    function startContent() {
        if (contentLoadStarted)
            return
        contentLoadStarted = true
        auditService.live = true
        minimumLoader.start()
        contentLoader.active = true
    }

    function hideLoaderWhenReady() {
        if (auditResultReady && !minimumLoader.running)
            showPageLoader = false
    }

    Component.onCompleted: Qt.callLater(startContent)
    Component.onDestruction: auditService.live = false

    Timer {
        id: minimumLoader
        interval: 320
        onTriggered: page.hideLoaderWhenReady()
    }

    Connections {
        target: auditService
        function onLoadingChanged() {
            if (!auditService.loading && page.waitingForAuditQuery) {
                page.waitingForAuditQuery = false
                page.auditResultReady = true
                page.hideLoaderWhenReady()
            }
        }
    }

    Loader {
        id: contentLoader
        anchors.fill: parent
        active: false
        asynchronous: true
        visible: status === Loader.Ready
        source: "AuditViewContent.qml"
        onLoaded: {
            item.initialPrinterUuid = page.initialPrinterUuid
            item.initialPrinterName = page.initialPrinterName
            item.loadingRequested.connect(function() {
                page.auditResultReady = false
                page.waitingForAuditQuery = true
                page.showPageLoader = true
                minimumLoader.restart()
            })
            item.initialize()
        }
    }

    Rectangle {
        objectName: "pageLoader"
        anchors.fill: parent
        visible: page.showPageLoader
        color: AppControls.OrvaneTheme.transparentOf(AppControls.OrvaneTheme.orvaneSurface.backgroundColor)
        MouseArea { anchors.fill: parent }
        Column {
            anchors.centerIn: parent
            spacing: 12
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: page.showPageLoader
            }
            AppControls.OrvaneLabel {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Se încarcă auditul…")
            }
        }
    }
}
