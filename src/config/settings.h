// The settings file beside the plugin and the log it writes at every start.
#pragma once

// The start-up step of the script: opens the log (the module's file name with the extension
// "log", in the current directory, emptied first), writes its header, reads the controls of
// BindingRows from the settings file (the module's path with the extension "ini") into
// KeyBindings (settings_reader.h gives the file's two forms) and logs each by name. Then it
// logs the release, the settings file's full path and whether it was read, and why each
// control not taken from the file is what it is, which controls have a number that no control
// of the game has, and which share one; every line is flushed at once. It also forgets which
// parts of the game an earlier start logged as missing. Any folder works, whatever script its
// name is written in and however long its path. The settings text ends at the file's end or at
// its first Ctrl-Z character, as a Windows text file does; it may be saved in UTF-8 (its
// byte-order mark skipped), in UTF-16 of either byte order (with its byte-order mark) or in
// any 8-bit code page.
// Never fails and never stops the script: a control that the file does not give (the file
// missing or unreadable, a value missing or bad) gets its default, a log that cannot be opened
// drops its lines, and a module path that the platform cannot give names no file at all. Only
// the first start in a process writes the log; a later start finds it open, drops its own
// lines and still reads the controls.
// module: the plugin's own module handle, the one the DLL entry received.
void LoadSettings(void* module);

// Called once per tick. At most once a second it looks at the settings file's last-write time
// and size, reading none of its bytes and asking for no memory. When either changed since the
// last look (or since the start), it reads the file again into KeyBindings and logs
// "settings <full path>: read again", one line per control as the start does, and the reasons
// as the start gives them; it answers true, so that the caller tells the player. A file that
// has gone logs "settings <full path>: not found", and one that cannot be opened "...: cannot
// be opened" (once, while it stays so; it is tried again at every look): the controls stay as
// they are and it answers false. Nothing without a usable module path.
bool ReadSettingsAgainIfChanged();

// Forgets the settings file and its last look, as at the module's load. The start-up step
// and the tests' reset call it.
void ForgetSettingsFile();
