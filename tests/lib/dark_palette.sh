# Sourced by the scripts that run the desktop program under a dark palette, handed to it as a
# desktop does through qt6ct's platform theme: the usual dark Fusion colours (white text on
# grey, blue links), laid over Fusion's light shades as such palettes often are.
#
# write_dark_palette FOLDER: writes qt6ct's settings and colour scheme under FOLDER/qt6ct; the
# program takes them with XDG_CONFIG_HOME=FOLDER and QT_QPA_PLATFORMTHEME=qt6ct.
write_dark_palette() {
  local folder=$1/qt6ct colours disabled
  mkdir -p "$folder"
  # The roles in QPalette's order: WindowText, Button, Light, Midlight, Dark, Mid, Text,
  # BrightText, ButtonText, Base, Window, Shadow, Highlight, HighlightedText, Link, LinkVisited,
  # AlternateBase, NoRole, ToolTipBase, ToolTipText, PlaceholderText.
  colours="#ffffffff, #ff353535, #ffffffff, #ffcacaca, #ff9f9f9f, #ffb8b8b8, #ffffffff, #ffff0000,"
  colours+=" #ffffffff, #ff191919, #ff353535, #ff767676, #ff2a82da, #ff000000, #ff2a82da,"
  colours+=" #ffff00ff, #ff353535, #ff000000, #ff353535, #ffffffff, #80ffffff"
  # Disabled: grey text on the same greys.
  disabled="#ff7f7f7f, #ff353535, #ffffffff, #ffcacaca, #ff9f9f9f, #ffb8b8b8, #ff7f7f7f, #ffff0000,"
  disabled+=" #ff7f7f7f, #ff353535, #ff353535, #ff767676, #ff505050, #ff7f7f7f, #ff2a82da,"
  disabled+=" #ffff00ff, #ff353535, #ff000000, #ff353535, #ffffffff, #80ffffff"
  cat >"$folder/dark-fusion.conf" <<SCHEME
[ColorScheme]
active_colors=$colours
inactive_colors=$colours
disabled_colors=$disabled
SCHEME
  cat >"$folder/qt6ct.conf" <<CONF
[Appearance]
color_scheme_path=$folder/dark-fusion.conf
custom_palette=true
style=Fusion
standard_dialogs=default
CONF
}
