import QtQuick
import Savorlark

// A chip of a fixed name drawn as one picture: for the few chips of a page whose name carries
// a colour emoji, which a Text decodes again at each layout. No count.
TagChip {
    id: chip
    // The name, drawn as the picture. The chip's own `name` stays empty: the text item of the
    // chip this picture replaces is still made and laid out, and with the name it decoded the
    // emoji of every such chip at each page made.
    property string pictureName
    Accessible.name: pictureName
    contentItem: TextPicture {
        objectName: "chipName"
        text: chip.pictureName
        font.pixelSize: Theme.text.titleSmall
        font.weight: 500
        color: Theme.styleColor("sonTagIcon", chip.isSelect, Theme.revision)
    }
}
