import QtQuick
import Savorlark

// A chip of a fixed name drawn as one picture: for the few chips of a page whose name carries
// a colour emoji, which a Text decodes again at each layout. No count.
TagChip {
    id: chip
    Accessible.name: name
    contentItem: TextPicture {
        objectName: "chipName"
        text: chip.name
        font.pixelSize: Theme.text.titleSmall
        font.weight: 500
        color: Theme.styleColor("sonTagIcon", chip.isSelect, Theme.revision)
    }
}
