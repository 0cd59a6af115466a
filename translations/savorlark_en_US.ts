<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name></name>
    <message id="English">
        <source>English</source>
        <translation>English</translation>
    </message>
    <message id="简体中文">
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message id="日本语">
        <source>日本语</source>
        <translation>日本語</translation>
    </message>
    <message id="繁体中文">
        <source>繁体中文</source>
        <translation>繁體中文</translation>
    </message>
    <message id="厨语手帖">
        <source>厨语手帖</source>
        <translation>Savorlark</translation>
    </message>
    <message id="欢迎使用厨语手帖~">
        <source>欢迎使用厨语手帖~</source>
        <translation>Welcome to Savorlark~</translation>
    </message>
    <message id="菜谱来自：%s">
        <source>菜谱来自：%s</source>
        <translation>Recipe from: %s</translation>
    </message>
    <message id="%s人份">
        <source>%s人份</source>
        <translation>For %s persons</translation>
    </message>
    <message id="功能正在开发中，即将推出">
        <source>功能正在开发中，即将推出</source>
        <translation>This feature is in development and coming soon</translation>
    </message>
    <message id="打开">
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message id="当前网址不能打开">
        <source>当前网址不能打开</source>
        <translation>This address cannot be opened</translation>
    </message>
    <message id="有问题，联系客服">
        <source>有问题，联系客服</source>
        <translation>Questions? Contact support</translation>
    </message>
    <message id="语言">
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message id="recipe">
        <source>recipe</source>
        <translation>recipe</translation>
    </message>
    <message id="recipes">
        <source>recipes</source>
        <translation>recipes</translation>
    </message>
    <message id="sync_image_network_error">
        <source>sync_image_network_error</source>
        <translation>Image upload could not connect or timed out. Check your network and try again.</translation>
    </message>
    <message id="sync_image_service_error">
        <source>sync_image_service_error</source>
        <translation>The image upload service could not complete the request. Try again later; if it keeps failing, contact us through Help &amp; Feedback.</translation>
    </message>
    <message id="imageRepair_title">
        <source>imageRepair_title</source>
        <translation>Images that could not sync</translation>
    </message>
    <message id="imageRepair_entry">
        <source>imageRepair_entry</source>
        <translation>@count images could not sync</translation>
    </message>
    <message id="imageRepair_view">
        <source>imageRepair_view</source>
        <translation>View recipe</translation>
    </message>
    <message id="imageRepair_remove">
        <source>imageRepair_remove</source>
        <translation>Remove image</translation>
    </message>
    <message id="imageRepair_cover">
        <source>imageRepair_cover</source>
        <translation>Recipe cover</translation>
    </message>
    <message id="imageRepair_step">
        <source>imageRepair_step</source>
        <translation>Step @n image</translation>
    </message>
    <message id="imageRepair_experience">
        <source>imageRepair_experience</source>
        <translation>Note · Image @n</translation>
    </message>
    <message id="imageRepair_plan">
        <source>imageRepair_plan</source>
        <translation>Plan · Image @n</translation>
    </message>
    <message id="imageRepair_missing">
        <source>imageRepair_missing</source>
        <translation>The original image could not be found.</translation>
    </message>
    <message id="imageRepair_empty">
        <source>imageRepair_empty</source>
        <translation>This image was not saved completely.</translation>
    </message>
    <message id="imageRepair_invalid">
        <source>imageRepair_invalid</source>
        <translation>This image is damaged and cannot be opened.</translation>
    </message>
    <message id="imageRepair_unreadable">
        <source>imageRepair_unreadable</source>
        <translation>This image cannot be opened right now. Try again later.</translation>
    </message>
    <message id="imageRepair_limit">
        <source>imageRepair_limit</source>
        <translation>This image is too large to upload.</translation>
    </message>
    <message id="imageRepair_changed">
        <source>imageRepair_changed</source>
        <translation>The content has changed. Please check again.</translation>
    </message>
    <message id="imageRepair_scanFailed">
        <source>imageRepair_scanFailed</source>
        <translation>The check could not finish. Please try again.</translation>
    </message>
    <message id="imageRepair_refresh">
        <source>imageRepair_refresh</source>
        <translation>Check again</translation>
    </message>
    <message id="imageRepair_clear">
        <source>imageRepair_clear</source>
        <translation>Your images are sorted</translation>
    </message>
    <message id="imageRepair_sync">
        <source>imageRepair_sync</source>
        <translation>Sync again</translation>
    </message>
    <message id="imageRepair_removeTitle">
        <source>imageRepair_removeTitle</source>
        <translation>Remove this image?</translation>
    </message>
    <message id="imageRepair_removeBody">
        <source>imageRepair_removeBody</source>
        <translation>Only this image will be removed here.
Your recipe text and other images will stay.</translation>
    </message>
    <message id="imageRepair_cancel">
        <source>imageRepair_cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="imageRepair_later">
        <source>imageRepair_later</source>
        <translation>Later</translation>
    </message>
    <message id="imageRepair_manual">
        <source>imageRepair_manual</source>
        <translation>@count images could not sync. Take a look before deciding whether to remove them.</translation>
    </message>
    <message id="imageRepair_open">
        <source>imageRepair_open</source>
        <translation>View images</translation>
    </message>
    <message id="imageRepair_busy">
        <source>imageRepair_busy</source>
        <translation>Syncing. Please wait a moment.</translation>
    </message>
    <message id="imageRepair_failed">
        <source>imageRepair_failed</source>
        <translation>That did not work. Please try again.</translation>
    </message>
    <message id="imageRepair_intro">
        <source>imageRepair_intro</source>
        <translation>You can view the recipe before deciding to remove an image. Your recipe text and other images will stay.</translation>
    </message>
    <message id="imageRepair_issue">
        <source>imageRepair_issue</source>
        <translation>This image could not sync</translation>
    </message>
    <message id="imageRepair_viewPlan">
        <source>imageRepair_viewPlan</source>
        <translation>View plan</translation>
    </message>
    <message id="imageSyncProgress_resolving">
        <source>imageSyncProgress_resolving</source>
        <translation>Preparing uploads: @done / @total</translation>
    </message>
    <message id="imageSyncProgress_mappingProgress">
        <source>imageSyncProgress_mappingProgress</source>
        <translation>Saving image results: @done / @total</translation>
    </message>
    <message id="imageSyncProgress_checking">
        <source>imageSyncProgress_checking</source>
        <translation>Checking local images: @done checked</translation>
    </message>
    <message id="imageSyncProgress_queueing">
        <source>imageSyncProgress_queueing</source>
        <translation>Preparing images: @done / @total</translation>
    </message>
    <message id="imageSyncProgress_preparing">
        <source>imageSyncProgress_preparing</source>
        <translation>Processing images: @done / @total</translation>
    </message>
    <message id="imageSyncProgress_validating">
        <source>imageSyncProgress_validating</source>
        <translation>Checking uploads: @done / @total</translation>
    </message>
    <message id="imageSyncProgress_uploading">
        <source>imageSyncProgress_uploading</source>
        <translation>Uploading images: @done / @total, current @percent%</translation>
    </message>
    <message id="imageSyncProgress_retrying">
        <source>imageSyncProgress_retrying</source>
        <translation>Retrying upload: @done / @total, current @percent%</translation>
    </message>
    <message id="imageSyncProgress_confirming">
        <source>imageSyncProgress_confirming</source>
        <translation>Confirming image uploads</translation>
    </message>
    <message id="imageSyncProgress_mapping">
        <source>imageSyncProgress_mapping</source>
        <translation>Saving image results</translation>
    </message>
    <message id="imageSyncProgress_requesting">
        <source>imageSyncProgress_requesting</source>
        <translation>Connecting to image service</translation>
    </message>
</context>
</TS>
