import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Controls" as AppControls

Item {
    id: content
    objectName: "AuditViewContent.qml"

    property var selectedEvent: ({})
    property string detailField: "request_json"
    property bool filtersReady: false
    property string initialPrinterUuid: ""
    property string initialPrinterName: ""
    property var printerOptions: []
    property string selectedPrinterUuid: ""
    property string selectedPrinterName: qsTr("Toate imprimantele")
    property string printerFilterText: ""
    property bool initialized: false
    readonly property bool printerScoped: initialPrinterUuid !== ""
    readonly property bool compactLayout: width < 700
    readonly property bool hasSelectedEvent: Number(selectedEvent.event_id) > 0
    readonly property var detailOptions: [
        { text: qsTr("Primit"), description: qsTr("JSON primit"), field: "request_json" },
        { text: qsTr("Imprimantă"), description: qsTr("JSON trimis imprimantei"), field: "command_json" },
        { text: qsTr("Răspuns"), description: qsTr("JSON răspuns"), field: "response_json" },
        { text: qsTr("Detalii"), description: qsTr("Detalii tehnice"), field: "details_json" }
    ]
    readonly property var visiblePrinterOptions: {
        const all = [{ text: qsTr("Toate imprimantele"), value: "" }].concat(printerOptions)
        const needle = printerFilterText.trim().toLowerCase()
        if (needle === "")
            return all
        return all.filter(function(o) {
            return o.text.toLowerCase().indexOf(needle) >= 0 || o.value.toLowerCase().indexOf(needle) >= 0
        })
    }
    readonly property alias searchTimer: searchDebounce
    readonly property alias detailPopup: detailPopup
    readonly property alias filterPopup: filterPopup
    readonly property alias searchField: searchField
    readonly property alias fromPicker: fromPicker
    readonly property alias toPicker: toPicker
    readonly property alias eventList: eventList

    signal loadingRequested()

    function startOfDay(d) { return new Date(d.getFullYear(), d.getMonth(), d.getDate(), 0, 0, 0, 0) }
    function endOfDay(d) { return new Date(d.getFullYear(), d.getMonth(), d.getDate(), 23, 59, 59, 999) }

    function initialize() {
        if (initialized)
            return
        initialized = true
        const today = new Date()
        fromPicker.selectedDate = startOfDay(today)
        toPicker.selectedDate = endOfDay(today)
        loadPrinterOptions()
        filtersReady = true
        applyFilters()
    }

    function applyFilters() {
        selectedEvent = ({})
        detailField = "request_json"
        loadingRequested()
        auditService.refresh(searchField.txtText, printerScoped ? initialPrinterUuid : selectedPrinterUuid, "", "", 120,
                             startOfDay(fromPicker.selectedDate), endOfDay(toPicker.selectedDate))
    }

    function loadPrinterOptions() {
        if (printerScoped)
            return
        const source = printers.auditPrinterOptions()
        const options = []
        for (let i = 0; i < source.length; ++i) {
            const value = source[i].value !== undefined ? String(source[i].value) : ""
            if (value !== "")
                options.push({ text: String(source[i].text), value: value })
        }
        printerOptions = options
        printerFilterText = ""
        selectedPrinterUuid = ""
        selectedPrinterName = qsTr("Toate imprimantele")
    }

    function selectEvent(row) {
        detailPopup.close()
        const keys = ["event_id", "timestamp_utc", "correlation_id", "printer_uuid", "printer_name", "operation_id",
                      "request_id", "origin", "category", "action", "status", "summary", "duration_ms", "endpoint",
                      "event_hash"]
        const event = {}
        for (let i = 0; i < keys.length; ++i)
            event[keys[i]] = row[keys[i]]
        selectedEvent = event
        detailField = "request_json"
        auditService.loadDetails(Number(event.event_id))
    }

    function detailValue(field) {
        const details = auditService.selectedDetails
        if (!details || details.event_id === undefined || Number(details.event_id) !== Number(selectedEvent.event_id))
            return ""
        const value = details[field]
        return value === undefined || value === null ? "" : String(value)
    }

    function showDetail(field) {
        if (auditService.detailsLoading || detailValue(field) === "")
            return
        detailField = field
        detailPopup.open()
    }

    function descriptionOf(field) {
        for (let i = 0; i < detailOptions.length; ++i)
            if (detailOptions[i].field === field)
                return detailOptions[i].description
        return ""
    }

    function statusColor(status, fallback) {
        return status === "error" ? AppControls.OrvaneTheme.orvaneLabel.textColorError
             : status === "warning" ? AppControls.OrvaneTheme.orvaneLabel.textColorWarn : fallback
    }

    Timer {
        id: searchDebounce
        interval: 220
        onTriggered: content.applyFilters()
    }

    Connections {
        target: printers
        ignoreUnknownSignals: true
        function onCanAddNewPrinterChanged() { content.loadPrinterOptions() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: content.compactLayout ? 12 : 18
        spacing: 12

        AppControls.Card {
            objectName: "filterCard"
            Layout.fillWidth: true
            Layout.preferredHeight: filterColumn.implicitHeight + 24
            elevationLevel: 1
            borderColor: auditService.available ? AppControls.OrvaneTheme.orvaneSurface.borderColor
                                                : AppControls.OrvaneTheme.orvaneLabel.textColorError
            ColumnLayout {
                id: filterColumn
                anchors.fill: parent
                anchors.margins: 12
                spacing: 6
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    AppControls.OrvTextField {
                        id: searchField
                        objectName: "searchField"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 48
                        label: qsTr("Caută după imprimantă, ID, acțiune sau rută")
                        leadingIcon: AppControls.OrvaneIcons.search
                        onTxtTextChanged: if (content.filtersReady) searchDebounce.restart()
                        onOrvaneEditingFinished: {
                            if (searchDebounce.running) {
                                searchDebounce.stop()
                                content.applyFilters()
                            }
                        }
                    }
                    AppControls.IconButton {
                        objectName: "filterButton"
                        implicitWidth: 44
                        implicitHeight: 44
                        icon: AppControls.OrvaneIcons.filter
                        iconColor: content.selectedPrinterUuid !== "" ? AppControls.OrvaneTheme.brandOrange
                                                                      : AppControls.OrvaneTheme.orvaneButton.iconColor
                        tooltip: qsTr("Filtrează auditul")
                        onClicked: filterPopup.open()
                    }
                }
                AppControls.OrvaneLabel {
                    objectName: "unavailableLine"
                    visible: !auditService.available
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    text: qsTr("Audit indisponibil: %1").arg(auditService.errorMessage)
                    color: AppControls.OrvaneTheme.orvaneLabel.textColorError
                }
            }
        }

        GridLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            columns: content.compactLayout ? 1 : 2
            columnSpacing: 12
            rowSpacing: 12

            AppControls.Card {
                Layout.fillHeight: true
                Layout.fillWidth: content.compactLayout
                Layout.preferredWidth: content.compactLayout ? -1 : content.width * 0.47
                Layout.minimumHeight: content.compactLayout ? Math.max(190, content.height * 0.36) : 0
                elevationLevel: 1
                ListView {
                    id: eventList
                    objectName: "eventList"
                    anchors.fill: parent
                    anchors.margins: 8
                    clip: true
                    spacing: 6
                    model: auditService
                    ScrollBar.vertical: ScrollBar {}
                    onContentYChanged: {
                        if (contentHeight > 0 && contentY + height >= contentHeight - 240 && auditService.hasMore)
                            auditService.loadMore()
                    }
                    onCountChanged: {
                        if (count > 0 && contentHeight <= height && auditService.hasMore)
                            Qt.callLater(function() { if (auditService.hasMore && !auditService.loading) auditService.loadMore() })
                    }
                    delegate: Rectangle {
                        id: row
                        required property var model
                        required property int index
                        readonly property bool selected: Number(content.selectedEvent.event_id) === Number(model.event_id)
                        width: ListView.view.width
                        height: 78
                        radius: 9
                        color: rowMouse.containsMouse || selected ? AppControls.OrvaneTheme.orvaneSurface.hoverColor
                                                                  : AppControls.OrvaneTheme.orvaneSurface.alternateColor
                        border.width: selected ? 2 : 1
                        border.color: model.status === "error" ? AppControls.OrvaneTheme.orvaneLabel.textColorError
                                    : model.status === "warning" ? AppControls.OrvaneTheme.orvaneLabel.textColorWarn
                                    : selected ? AppControls.OrvaneTheme.brandBlue : AppControls.OrvaneTheme.orvaneSurface.borderColor
                        ColumnLayout {
                            anchors.fill: parent
                            anchors.margins: 8
                            spacing: 2
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                AppControls.OrvaneLabel {
                                    text: String(row.model.timestamp_utc || "").replace("T", " ").replace("Z", "")
                                    font.pointSize: 8
                                    color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                                }
                                AppControls.OrvaneLabel {
                                    objectName: "rowPrinter"
                                    Layout.fillWidth: true
                                    elide: Text.ElideRight
                                    font.bold: true
                                    text: row.model.printer_name ? row.model.printer_name : qsTr("Aplicație")
                                }
                                AppControls.OrvaneLabel {
                                    font.bold: true
                                    text: row.model.status || ""
                                    color: content.statusColor(row.model.status, AppControls.OrvaneTheme.brandBlue)
                                }
                            }
                            AppControls.OrvaneLabel {
                                Layout.fillWidth: true
                                elide: Text.ElideRight
                                font.bold: true
                                text: (row.model.action || "") + (row.model.endpoint ? " · " + row.model.endpoint : "")
                            }
                            AppControls.OrvaneLabel {
                                Layout.fillWidth: true
                                elide: Text.ElideRight
                                font.pointSize: 8.5
                                color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                                text: row.model.summary || ""
                            }
                        }
                        MouseArea {
                            id: rowMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: content.selectEvent(row.model)
                        }
                    }
                    footer: Item {
                        width: ListView.view ? ListView.view.width : 0
                        height: auditService.hasMore || (auditService.loading && eventList.count > 0) ? 44 : 0
                        visible: height > 0
                        AppControls.OrvaneLabel {
                            anchors.centerIn: parent
                            color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                            text: auditService.loading ? qsTr("Se încarcă următoarele evenimente…")
                                                       : qsTr("Derulați pentru mai multe evenimente")
                        }
                    }
                    AppControls.OrvaneLabel {
                        objectName: "emptyLabel"
                        anchors.centerIn: parent
                        width: parent.width - 24
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        visible: eventList.count === 0 && !auditService.loading
                        text: qsTr("Nu există evenimente pentru filtrele selectate.")
                    }
                }
            }

            AppControls.Card {
                objectName: "detailsCard"
                Layout.fillWidth: true
                Layout.fillHeight: !content.compactLayout
                Layout.preferredHeight: content.compactLayout ? (content.hasSelectedEvent ? 132 : 170) : -1
                elevationLevel: 1
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 8
                    visible: !content.hasSelectedEvent
                    Item { Layout.fillHeight: true }
                    AppControls.ThemedIcon {
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: 34
                        implicitHeight: 34
                        source: AppControls.OrvaneIcons.audit
                        color: AppControls.OrvaneTheme.brandBlue
                    }
                    AppControls.OrvaneLabel {
                        Layout.alignment: Qt.AlignHCenter
                        text: qsTr("Selectați un eveniment")
                        font.pointSize: 12
                        font.bold: true
                    }
                    AppControls.OrvaneLabel {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: qsTr("Atingeți un eveniment din listă pentru a vedea conținutul și detaliile asociate.")
                    }
                    Item { Layout.fillHeight: true }
                }
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 8
                    visible: content.hasSelectedEvent
                    AppControls.OrvaneLabel {
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        font.bold: true
                        text: content.selectedEvent.action || ""
                    }
                    AppControls.OrvaneLabel {
                        Layout.fillWidth: true
                        visible: !content.compactLayout
                        wrapMode: Text.WordWrap
                        color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                        text: content.selectedEvent.summary || ""
                    }
                    GridLayout {
                        Layout.fillWidth: true
                        columns: content.compactLayout ? 2 : 4
                        columnSpacing: 8
                        rowSpacing: 8
                        Repeater {
                            model: content.detailOptions
                            delegate: AppControls.OrvButton {
                                required property var modelData
                                objectName: "detail_" + modelData.field
                                Layout.fillWidth: true
                                Layout.preferredHeight: 40
                                variant: "outlined"
                                text: modelData.text
                                tooltip: modelData.description
                                enabled: !auditService.detailsLoading && content.detailValue(modelData.field) !== ""
                                onClicked: content.showDetail(modelData.field)
                            }
                        }
                    }
                    Item { Layout.fillHeight: true }
                }
            }
        }
    }

    Popup {
        id: detailPopup
        objectName: "detailPopup"
        parent: Overlay.overlay
        modal: true
        // Escape reaches a popup only while it holds the focus.
        focus: true
        closePolicy: Popup.CloseOnEscape
        anchors.centerIn: parent
        width: Math.min(860, content.width - 24)
        height: content.compactLayout ? content.height - 24 : Math.min(720, content.height - 24)
        readonly property string shownText: auditService.prettyJson(content.detailValue(content.detailField))
        background: Rectangle {
            radius: 12
            color: AppControls.OrvaneTheme.orvaneSurface.raisedColor
            border.color: AppControls.OrvaneTheme.orvaneSurface.borderColor
        }
        ColumnLayout {
            anchors.fill: parent
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    AppControls.OrvaneLabel { text: content.descriptionOf(content.detailField); font.pointSize: 14; font.bold: true }
                    AppControls.OrvaneLabel { text: content.selectedEvent.action || ""; color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor }
                }
                AppControls.OrvButton { variant: "outlined"; text: qsTr("Închide"); onClicked: detailPopup.close() }
            }
            AppControls.OrvaneLabel {
                objectName: "detailPrinterLine"
                visible: !!content.selectedEvent.printer_name
                text: qsTr("%1 · ID %2").arg(content.selectedEvent.printer_name || "").arg(content.selectedEvent.printer_uuid || "")
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                TextArea {
                    id: detailText
                    objectName: "detailText"
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    font.family: "Consolas"
                    font.pixelSize: content.compactLayout ? 13 : 12
                    color: AppControls.OrvaneTheme.orvaneSurface.textColor
                    text: detailPopup.shownText
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: function(point) { detailMenu.openFor(detailText, point.position.x, point.position.y) }
                    }
                }
            }
            AppControls.OrvTextContextMenu { id: detailMenu }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                AppControls.OrvButton {
                    visible: isAndroid
                    variant: "outlined"
                    iconSource: AppControls.OrvaneIcons.share
                    text: qsTr("Partajează")
                    onClicked: androidServiceController.shareText(detailText.text, content.descriptionOf(content.detailField))
                }
                AppControls.OrvButton {
                    objectName: "copyButton"
                    iconSource: AppControls.OrvaneIcons.copy
                    text: qsTr("Copiază")
                    enabled: detailText.text !== ""
                    onClicked: auditService.copyText(detailText.text)
                }
            }
        }
    }

    Popup {
        id: filterPopup
        objectName: "filterPopup"
        parent: Overlay.overlay
        modal: true
        // Escape reaches a popup only while it holds the focus.
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        anchors.centerIn: parent
        width: Math.min(520, content.width - 24)
        height: content.compactLayout ? content.height - 24 : Math.min(620, content.height - 24)
        background: Rectangle {
            radius: 12
            color: AppControls.OrvaneTheme.orvaneSurface.raisedColor
            border.color: AppControls.OrvaneTheme.orvaneSurface.borderColor
        }
        ColumnLayout {
            anchors.fill: parent
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                AppControls.OrvaneLabel { text: qsTr("Filtre audit"); font.pointSize: 15; font.bold: true; Layout.fillWidth: true }
                AppControls.OrvButton { variant: "outlined"; text: qsTr("Închide"); onClicked: filterPopup.close() }
            }
            AppControls.OrvaneDateTimePickerGrid {
                id: fromPicker
                objectName: "fromPicker"
                Layout.fillWidth: true
                label: qsTr("De la data")
                maxDate: toPicker.selectedDate
            }
            AppControls.OrvaneDateTimePickerGrid {
                id: toPicker
                objectName: "toPicker"
                Layout.fillWidth: true
                label: qsTr("Până la data")
                minDate: content.startOfDay(fromPicker.selectedDate)
            }
            RowLayout {
                visible: !content.printerScoped
                Layout.fillWidth: true
                AppControls.OrvaneLabel { text: qsTr("Imprimantă"); Layout.fillWidth: true }
                AppControls.OrvaneLabel {
                    objectName: "chosenPrinter"
                    text: content.selectedPrinterName
                    color: AppControls.OrvaneTheme.brandBlue
                    font.pointSize: 9
                    elide: Text.ElideRight
                    Layout.maximumWidth: 210
                }
            }
            AppControls.OrvTextField {
                objectName: "printerSearch"
                visible: !content.printerScoped
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                label: qsTr("Caută imprimanta")
                txtText: content.printerFilterText
                onTxtTextChanged: content.printerFilterText = txtText
            }
            ListView {
                id: printerList
                objectName: "printerList"
                visible: !content.printerScoped
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 150
                clip: true
                spacing: 4
                model: content.visiblePrinterOptions
                delegate: Rectangle {
                    required property var modelData
                    readonly property bool chosen: modelData.value === content.selectedPrinterUuid
                    width: ListView.view.width
                    height: 50
                    radius: 8
                    color: chosen ? AppControls.OrvaneTheme.orvaneSurface.hoverColor : "transparent"
                    border.width: chosen ? 2 : 1
                    border.color: chosen ? AppControls.OrvaneTheme.brandBlue : AppControls.OrvaneTheme.orvaneSurface.borderColor
                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: 8
                        spacing: 8
                        AppControls.ThemedIcon {
                            implicitWidth: 20
                            implicitHeight: 20
                            source: parent.parent.chosen ? AppControls.OrvaneIcons.success : AppControls.OrvaneIcons.printer
                            color: AppControls.OrvaneTheme.brandBlue
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            AppControls.OrvaneLabel { text: modelData.text; font.bold: parent.parent.parent.chosen; Layout.fillWidth: true; elide: Text.ElideRight }
                            AppControls.OrvaneLabel {
                                visible: modelData.value !== ""
                                text: modelData.value
                                font.pointSize: 8
                                elide: Text.ElideMiddle
                                Layout.fillWidth: true
                                color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                            }
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            content.selectedPrinterUuid = modelData.value
                            content.selectedPrinterName = modelData.text
                        }
                    }
                }
                AppControls.OrvaneLabel {
                    anchors.centerIn: parent
                    visible: printerList.count === 0
                    text: qsTr("Nicio imprimantă găsită")
                }
            }
            Item { visible: content.printerScoped; Layout.fillHeight: true }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                AppControls.OrvButton {
                    objectName: "todayButton"
                    variant: "outlined"
                    text: qsTr("Astăzi")
                    onClicked: {
                        const today = new Date()
                        fromPicker.selectedDate = content.startOfDay(today)
                        toPicker.selectedDate = content.endOfDay(today)
                        content.selectedPrinterUuid = ""
                        content.selectedPrinterName = qsTr("Toate imprimantele")
                        content.printerFilterText = ""
                    }
                }
                Item { Layout.fillWidth: true }
                AppControls.OrvButton {
                    objectName: "applyButton"
                    iconSource: AppControls.OrvaneIcons.filter
                    text: qsTr("Aplică filtrele")
                    onClicked: {
                        filterPopup.close()
                        content.applyFilters()
                    }
                }
            }
        }
    }
}
