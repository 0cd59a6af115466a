import QtQuick
import Savorlark

// The empty-state pictures: 0 find404, 1 tag, 2 nullRecipe, 3 food.
MyImageWidget {
    property int kind: 0
    property real size: -1
    info: kind === 1 ? ImageInfos.assets("assets/tag_link.png")
        : kind === 2 ? ImageInfos.svg("assets/null_recipe.svg", size > 0 ? size : 256, (size > 0 ? size : 256) * 200 / 256)
        : kind === 3 ? ImageInfos.svg("assets/food_img.svg", 200, 150)
        : ImageInfos.svg("assets/error404.svg", 240, 200)
}
