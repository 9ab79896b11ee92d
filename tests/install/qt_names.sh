# Sourced by the install tests. Says whether a text names Qt by what Qt really is on a link line, in a binary's
# needs or in a package's dependencies: its libraries, its CMake targets, its include folders, its Debian
# packages. Never two letters alone: a random temporary folder ("staged-install.3qtROH") holds them by chance.
qt_pattern='(-lQt[0-9]|libQt[0-9]|Qt[0-9]::|/qt[0-9]/|/Qt[0-9][A-Za-z]*/|\blibqt[0-9]|\bqt[0-9]-)'
names_qt() {  # text
  grep -qE "$qt_pattern" <<<"$1"
}
