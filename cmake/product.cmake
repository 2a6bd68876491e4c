# Who makes the product, in one place: the installer's uninstall entry (Publisher) and every
# Windows program's version information (CompanyName, LegalCopyright) take these.
set(TOLVANE_PUBLISHER "Tolvane CAN")
set(TOLVANE_COPYRIGHT "Copyright (C) Tolvane CAN")
