import "Controls" as AppControls

// The older installation could not be taken over: which entry, what to do, and that the program ends.
StartupNotice {
    heading: qsTr("Instalarea veche nu a putut fi preluată")
    message: migrationProblem + " " + migrationFix
    hint: qsTr("Tallomer se închide acum; preluarea se reia la următoarea pornire.")
    iconSource: AppControls.OrvaneIcons.warning
    iconColor: AppControls.OrvaneTheme.brandOrange
}
