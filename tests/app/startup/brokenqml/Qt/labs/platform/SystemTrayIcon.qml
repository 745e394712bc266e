// Stands in for the tray module with a file that cannot be compiled, so that the main window cannot be created.
import QtQuick
Item { this is not qml
