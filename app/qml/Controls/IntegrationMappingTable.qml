import QtQuick
import QtQuick.Controls
import QtQml.Models

Item {
    id: table

    property var editedPrinter: null
    property bool paymentMode: false
    readonly property var entries: editedPrinter ? (paymentMode ? editedPrinter.payMethods : editedPrinter.vats) : null
    readonly property bool showDefault: paymentMode && editedPrinter !== null && editedPrinter.useImplicitPaymentMethod
    property int selectedDefault: -1
    readonly property bool compactLayout: width < 620
    readonly property int rowCount: list.count

    readonly property int codeWidth: 100
    readonly property int valueWidth: Math.ceil(valueHeadingMetrics.advanceWidth + 44)
    readonly property int stateWidth: 95
    readonly property int defaultWidth: 80

    function syncDefault() {
        selectedDefault = (paymentMode && entries && typeof entries.getIndexOfImplicitPaymentMethod === "function")
                ? entries.getIndexOfImplicitPaymentMethod() : -1
    }

    function codeAt(row) {
        if (!entries)
            return ""
        const value = entries.data(entries.index(row, 0), Qt.UserRole + 2)
        return value === undefined ? "" : value
    }

    function entryUnavailable(interzis, disabled) {
        return paymentMode ? interzis === true : disabled === true
    }

    function commitValue(row, entryIndex, unavailable, text) {
        if (!editedPrinter || unavailable)
            return
        if (paymentMode)
            editedPrinter.setPayMethodValue(Number(entryIndex), text)
        else
            editedPrinter.setVatValue(row, text)
    }

    function chooseDefault(entryIndex) {
        if (!entries || typeof entries.makeImplicitPaymentMethod !== "function")
            return
        entries.makeImplicitPaymentMethod(Number(entryIndex))
        syncDefault()
    }

    onEntriesChanged: syncDefault()
    onPaymentModeChanged: syncDefault()
    Component.onCompleted: syncDefault()

    Connections {
        target: table.entries
        ignoreUnknownSignals: true
        function onDataChanged() { table.syncDefault() }
        function onModelReset() { table.syncDefault() }
    }

    TextMetrics {
        id: valueHeadingMetrics
        font.family: OrvaneTheme.fontFamily
        font.pixelSize: 13
        text: qsTr("Valoare integrare")
    }

    Rectangle {
        id: heading
        objectName: "mappingHeading"
        visible: !table.compactLayout
        width: parent.width
        height: visible ? 40 : 0
        radius: 8
        color: OrvaneTheme.orvaneSurface.alternateColor

        Row {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14 + 18
            spacing: 12
            readonly property int nameWidth: width - table.codeWidth - table.valueWidth - table.stateWidth
                                             - (table.showDefault ? table.defaultWidth + 12 : 0) - 36
            Text {
                width: parent.nameWidth
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Denumire")
                font.family: OrvaneTheme.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: OrvaneTheme.orvaneSurface.textColor
                elide: Text.ElideRight
            }
            Text {
                width: table.codeWidth
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Cod imprimantă")
                font.family: OrvaneTheme.fontFamily
                font.pixelSize: 13
                color: OrvaneTheme.orvaneSurface.textColor
                elide: Text.ElideRight
            }
            Text {
                width: table.valueWidth
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Valoare integrare")
                font.family: OrvaneTheme.fontFamily
                font.pixelSize: 13
                color: OrvaneTheme.orvaneSurface.textColor
            }
            Text {
                width: table.stateWidth
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Stare")
                font.family: OrvaneTheme.fontFamily
                font.pixelSize: 13
                color: OrvaneTheme.orvaneSurface.textColor
            }
            Text {
                visible: table.showDefault
                width: table.defaultWidth
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Implicită")
                font.family: OrvaneTheme.fontFamily
                font.pixelSize: 13
                color: OrvaneTheme.orvaneSurface.textColor
            }
        }
    }

    ListView {
        id: list
        objectName: "mappingList"
        anchors.top: heading.bottom
        anchors.topMargin: heading.visible ? 6 : 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        spacing: 6
        boundsBehavior: Flickable.StopAtBounds
        model: table.entries

        delegate: Rectangle {
            id: rowItem
            // The code role is named "index" and hides the delegate's row number: take the row from the view's model.
            readonly property int row: DelegateModel.itemsIndex
            readonly property string entryName: model.name !== undefined ? String(model.name) : ""
            readonly property var entryIndex: table.codeAt(row)
            readonly property bool unavailable: table.entryUnavailable(model.interzis, model.disabled)
            readonly property color floatingLabelSurfaceColor: color

            objectName: "mappingRow" + row
            width: ListView.view.width
            height: table.compactLayout ? (table.showDefault ? 148 : 116) : 64
            radius: 8
            clip: true
            color: rowHover.hovered ? OrvaneTheme.orvaneSurface.hoverColor : OrvaneTheme.orvaneSurface.raisedColor
            border.width: 1
            border.color: OrvaneTheme.orvaneSurface.borderColor

            HoverHandler { id: rowHover }

            Grid {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                anchors.topMargin: table.compactLayout ? 10 : 0
                columns: table.compactLayout ? 2 : (table.showDefault ? 5 : 4)
                columnSpacing: 12
                rowSpacing: 6
                verticalItemAlignment: Grid.AlignVCenter
                readonly property int wideNameWidth: width - table.codeWidth - table.valueWidth - table.stateWidth
                                                     - (table.showDefault ? table.defaultWidth + 12 : 0) - 36

                Text {
                    id: nameText
                    objectName: "entryName"
                    width: table.compactLayout ? parent.width : parent.wideNameWidth
                    height: table.compactLayout ? 22 : 64
                    verticalAlignment: Text.AlignVCenter
                    text: rowItem.entryName
                    font.family: OrvaneTheme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    color: rowItem.unavailable ? OrvaneTheme.orvaneSurface.subtleTextColor : OrvaneTheme.orvaneSurface.textColor
                    HoverHandler { id: nameHover }
                    OrvToolTip {
                        visible: nameHover.hovered && nameText.truncated
                        text: rowItem.entryName
                    }
                }
                // In the compact layout the name spans both columns: an empty cell completes its row.
                Item { visible: table.compactLayout; width: 1; height: 1 }
                Text {
                    objectName: "entryCode"
                    width: table.compactLayout ? 92 : table.codeWidth
                    text: table.compactLayout ? qsTr("Cod: %1").arg(rowItem.entryIndex) : String(rowItem.entryIndex)
                    font.family: OrvaneTheme.fontFamily
                    font.pixelSize: 13
                    color: OrvaneTheme.orvaneSurface.subtleTextColor
                }
                OrvTextField {
                    id: valueField
                    objectName: "valueField"
                    width: table.compactLayout ? Math.max(120, parent.width - 92 - 12) : table.valueWidth
                    height: 48
                    enabled: !rowItem.unavailable
                    txtText: model.value !== undefined ? String(model.value) : ""
                    label: table.compactLayout ? qsTr("Valoare integrare") : ""
                    floatingLabelBackgroundColor: rowItem.color
                    toolTipText: qsTr("Valoarea trimisă de integrare prin HTTP sau fișier. Nu modifică programarea imprimantei.")
                    Accessible.name: qsTr("Valoare integrare") + " " + rowItem.entryName
                    onOrvaneEditingFinished: table.commitValue(rowItem.row, rowItem.entryIndex, rowItem.unavailable,
                                                               valueField.txtText)
                }
                Text {
                    objectName: "entryState"
                    width: table.compactLayout ? 92 : table.stateWidth
                    text: rowItem.unavailable ? qsTr("Inactivă") : qsTr("Disponibilă")
                    font.family: OrvaneTheme.fontFamily
                    font.pixelSize: 13
                    color: rowItem.unavailable ? OrvaneTheme.orvaneSurface.subtleTextColor : OrvaneTheme.orvaneLabel.textColorOk
                }
                Item {
                    visible: table.showDefault
                    width: table.compactLayout ? Math.max(120, parent.width - 92 - 12) : table.defaultWidth
                    height: 32
                    Text {
                        visible: table.compactLayout
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Implicită")
                        font.family: OrvaneTheme.fontFamily
                        font.pixelSize: 13
                        color: OrvaneTheme.orvaneSurface.textColor
                    }
                    AbstractButton {
                        id: defaultMark
                        objectName: "defaultMark"
                        width: 32
                        height: 32
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.horizontalCenter: table.compactLayout ? undefined : parent.horizontalCenter
                        anchors.right: table.compactLayout ? parent.right : undefined
                        checkable: true
                        autoExclusive: false
                        enabled: !rowItem.unavailable
                        checked: table.selectedDefault === Number(rowItem.entryIndex)
                        hoverEnabled: true
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: qsTr("Metodă implicită") + ": " + rowItem.entryName
                        onClicked: {
                            table.chooseDefault(rowItem.entryIndex)
                            checked = Qt.binding(function() { return table.selectedDefault === Number(rowItem.entryIndex) })
                        }
                        contentItem: Item {}
                        background: Item {
                            opacity: defaultMark.enabled ? 1 : 0.45
                            Rectangle {
                                anchors.centerIn: parent
                                width: 22
                                height: 22
                                radius: 11
                                color: "transparent"
                                border.width: 2
                                border.color: (defaultMark.checked || defaultMark.hovered || defaultMark.activeFocus)
                                              ? OrvaneTheme.brandBlue : OrvaneTheme.orvaneSurface.fieldBorderColor
                                Rectangle {
                                    anchors.centerIn: parent
                                    width: 12
                                    height: 12
                                    radius: 6
                                    visible: defaultMark.checked
                                    color: OrvaneTheme.brandBlue
                                }
                            }
                        }
                        OrvToolTip {
                            visible: defaultMark.hovered
                            text: qsTr("Folosește ca metodă implicită")
                        }
                    }
                }
            }
        }
    }

    Text {
        objectName: "mappingEmpty"
        anchors.centerIn: parent
        visible: list.count === 0
        text: qsTr("Nu sunt disponibile înregistrări pentru această imprimantă.")
        font.family: OrvaneTheme.fontFamily
        font.pixelSize: 13
        color: OrvaneTheme.orvaneSurface.subtleTextColor
    }
}
