import QtQuick
import QtQuick.Controls
import "Controls" as AppControls

AppControls.OrvanePage {
    id: page

    objectName: "SelectionPage.qml"
    property string selectionTitle: ""
    property var options: []
    property string textRole: ""
    property string valueRole: ""
    property bool showSearch: false
    property int selectedIndex: -1
    property var selectionTarget: null
    title: selectionTitle !== "" ? selectionTitle : qsTr("Selectează o opțiune")

    readonly property string searchText: search.txtText.trim().toLowerCase()
    readonly property var shownIndexes: {
        const out = []
        const items = Array.isArray(options) ? options : []
        for (let i = 0; i < items.length; ++i) {
            if (!showSearch || searchText === "" || textOf(items[i]).toLowerCase().indexOf(searchText) >= 0
                    || valueOf(items[i]).toLowerCase().indexOf(searchText) >= 0)
                out.push(i)
        }
        return out
    }

    function memberText(item, role) {
        if (item === undefined || item === null)
            return ""
        if (role !== "" && typeof item === "object")
            return item[role] === undefined || item[role] === null ? "" : String(item[role])
        return String(item)
    }
    function textOf(item) { return memberText(item, textRole) }
    function valueOf(item) { return memberText(item, valueRole) }
    function isDataInvalid() { return false }

    function closeSelection() {
        Qt.inputMethod.hide()
        if (StackView.view)
            StackView.view.pop()
    }

    function choose(index) {
        if (selectionTarget && selectionTarget.selectFromPage)
            selectionTarget.selectFromPage(index)
        closeSelection()
    }

    function goBack() {
        if (Qt.inputMethod.visible)
            Qt.inputMethod.hide()
        else
            closeSelection()
    }

    focus: true
    Keys.onEscapePressed: goBack()
    Keys.onBackPressed: goBack()

    Component.onCompleted: {
        if (showSearch) {
            search.innerTextBox.forceActiveFocus()
            Qt.inputMethod.show()
        }
        list.positionViewAtIndex(Math.max(0, shownIndexes.indexOf(selectedIndex)), ListView.Center)
    }

    Column {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        AppControls.OrvaneLabel {
            text: page.title
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }

        AppControls.OrvTextField {
            id: search
            objectName: "selectionSearch"
            visible: page.showSearch
            width: parent.width
            label: qsTr("Caută")
            leadingIcon: AppControls.OrvaneIcons.search
        }

        ListView {
            id: list
            objectName: "selectionList"
            width: parent.width
            height: parent.height - y
            clip: true
            spacing: 8
            model: page.shownIndexes
            delegate: Rectangle {
                id: row
                required property int modelData
                readonly property bool selected: modelData === page.selectedIndex
                width: list.width
                height: 64
                radius: 12
                color: AppControls.OrvaneTheme.orvaneSurface.raisedColor
                border.width: selected ? 2 : 1
                border.color: selected ? AppControls.OrvaneTheme.brandBlue : AppControls.OrvaneTheme.orvaneSurface.borderColor
                AppControls.OrvaneLabel {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: check.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.textOf(page.options[row.modelData])
                    elide: Text.ElideRight
                    font.pointSize: 11.5
                }
                AppControls.ThemedIcon {
                    id: check
                    visible: row.selected
                    width: 22; height: 22
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    source: AppControls.OrvaneIcons.success
                    color: AppControls.OrvaneTheme.brandBlue
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: page.choose(row.modelData)
                }
            }
            AppControls.OrvaneLabel {
                anchors.centerIn: parent
                visible: list.count === 0
                text: page.searchText !== "" ? qsTr("Nu există rezultate") : qsTr("Nu există opțiuni disponibile")
            }
        }
    }
}
