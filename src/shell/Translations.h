#pragma once
// Qt's own texts (the file, print and page set-up dialogs, the buttons of
// the standard dialogs, the context menu of the text fields...) in Italian.
class QTranslator;

// Loads Qt's Italian translations (qtbase_it) from Qt's translations folder,
// installs them on the application and makes Italian the default locale of
// the widgets. Returns the installed translator (owned by the application),
// or nullptr when the translations cannot be found: the texts then stay as
// Qt has them. A second call installs nothing more and returns the first
// translator.
QTranslator* InstallItalianTranslations();
