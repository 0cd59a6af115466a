<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name></name>
    <message id="日本语"><source>日本语</source><translation>日本語</translation></message>
    <message id="繁体中文"><source>繁体中文</source><translation>繁體中文</translation></message>
    <message id="recipe"><source>recipe</source><translation>菜谱</translation></message>
    <message id="recipes"><source>recipes</source><translation>菜谱</translation></message>
    <message id="没找到记录，请从新打开菜谱后重试"><source>没找到记录，请从新打开菜谱后重试</source><translation>没找到记录，请重新打开菜谱后重试</translation></message>
    <message id="输入内容"><source>输入内容</source><translation>临时新建</translation></message>
    <message id="显示"><source>显示</source><translation>主题</translation></message>
    <message id="使用分类来为菜谱分类"><source>使用分类来为菜谱分类</source><translation>使用分类来整理菜谱</translation></message>
    <message id="手机号/邮箱"><source>手机号/邮箱</source><translation>邮箱</translation></message>
    <message id="手机号/邮箱格式错误"><source>手机号/邮箱格式错误</source><translation>邮箱格式错误</translation></message>
    <message id="sync_image_network_error"><source>sync_image_network_error</source><translation>图片上传连接失败或超时，请检查网络后重试</translation></message>
    <message id="sync_image_service_error"><source>sync_image_service_error</source><translation>图片上传服务暂时无法完成请求，请稍后重试；若持续失败，请通过帮助与反馈联系我们</translation></message>
    <message id="图片上传异常，请检查网络"><source>图片上传异常，请检查网络</source><translation>图片同步未完成，请重试；若仍失败，请通过帮助与反馈联系我们</translation></message>
    <message id="继续下拉立即同步:"><source>继续下拉立即同步:</source><translation>继续下拉立即同步&#10;上次同步:</translation></message>
    <message id="日(礼拜)"><source>日(礼拜)</source><translation>日</translation></message>
    <message id="复制文字到粘贴板，然后点击“单词”或者“句子”即可使用对应的分词功能"><source>复制文字到粘贴板，然后点击“单词”或者“句子”即可使用对应的分词功能</source><translation>复制文字到粘贴板，然后点击&quot;单词&quot;或者&quot;句子&quot;即可使用对应的分词功能</translation></message>
    <message id="中（尺寸）"><source>中（尺寸）</source><translation>中</translation></message>
    <message id="imageRepair_title"><source>imageRepair_title</source><translation>未能同步的图片</translation></message>
    <message id="imageRepair_entry"><source>imageRepair_entry</source><translation>有 @count 张图片没能同步</translation></message>
    <message id="imageRepair_view"><source>imageRepair_view</source><translation>查看菜谱</translation></message>
    <message id="imageRepair_remove"><source>imageRepair_remove</source><translation>移除图片</translation></message>
    <message id="imageRepair_cover"><source>imageRepair_cover</source><translation>菜谱封面</translation></message>
    <message id="imageRepair_step"><source>imageRepair_step</source><translation>第 @n 步图片</translation></message>
    <message id="imageRepair_experience"><source>imageRepair_experience</source><translation>心得 · 第 @n 张图片</translation></message>
    <message id="imageRepair_plan"><source>imageRepair_plan</source><translation>计划 · 第 @n 张图片</translation></message>
    <message id="imageRepair_missing"><source>imageRepair_missing</source><translation>找不到原来的图片了。</translation></message>
    <message id="imageRepair_empty"><source>imageRepair_empty</source><translation>图片没有保存完整。</translation></message>
    <message id="imageRepair_invalid"><source>imageRepair_invalid</source><translation>图片已损坏，无法打开。</translation></message>
    <message id="imageRepair_unreadable"><source>imageRepair_unreadable</source><translation>暂时无法打开，可以稍后再试。</translation></message>
    <message id="imageRepair_limit"><source>imageRepair_limit</source><translation>图片太大，暂时无法上传。</translation></message>
    <message id="imageRepair_changed"><source>imageRepair_changed</source><translation>内容已经更新，请重新查看。</translation></message>
    <message id="imageRepair_scanFailed"><source>imageRepair_scanFailed</source><translation>暂时没检查完，请再试一次。</translation></message>
    <message id="imageRepair_refresh"><source>imageRepair_refresh</source><translation>重新检查</translation></message>
    <message id="imageRepair_clear"><source>imageRepair_clear</source><translation>图片已处理好</translation></message>
    <message id="imageRepair_sync"><source>imageRepair_sync</source><translation>重新同步</translation></message>
    <message id="imageRepair_removeTitle"><source>imageRepair_removeTitle</source><translation>移除这张图片？</translation></message>
    <message id="imageRepair_removeBody"><source>imageRepair_removeBody</source><translation>只会移除这里的这张图片。&#10;菜谱文字和其他图片都会保留。</translation></message>
    <message id="imageRepair_cancel"><source>imageRepair_cancel</source><translation>取消</translation></message>
    <message id="imageRepair_later"><source>imageRepair_later</source><translation>稍后处理</translation></message>
    <message id="imageRepair_manual"><source>imageRepair_manual</source><translation>有 @count 张图片暂时无法同步。可以先查看，再决定是否移除。</translation></message>
    <message id="imageRepair_open"><source>imageRepair_open</source><translation>查看图片</translation></message>
    <message id="imageRepair_busy"><source>imageRepair_busy</source><translation>正在同步，请稍等一下。</translation></message>
    <message id="imageRepair_failed"><source>imageRepair_failed</source><translation>暂时没处理成功，请再试一次。</translation></message>
    <message id="imageRepair_intro"><source>imageRepair_intro</source><translation>可以先看看菜谱，再决定要不要移除图片。菜谱文字和其他图片不会受影响。</translation></message>
    <message id="imageRepair_issue"><source>imageRepair_issue</source><translation>这张图片暂时无法同步</translation></message>
    <message id="imageRepair_viewPlan"><source>imageRepair_viewPlan</source><translation>查看计划</translation></message>
    <message id="imageSyncProgress_resolving"><source>imageSyncProgress_resolving</source><translation>正在准备上传，@done / @total 张</translation></message>
    <message id="imageSyncProgress_mappingProgress"><source>imageSyncProgress_mappingProgress</source><translation>正在保存图片结果，@done / @total 张</translation></message>
    <message id="imageSyncProgress_checking"><source>imageSyncProgress_checking</source><translation>正在检查本地图片，已检查 @done 张</translation></message>
    <message id="imageSyncProgress_queueing"><source>imageSyncProgress_queueing</source><translation>正在准备图片，@done / @total 张</translation></message>
    <message id="imageSyncProgress_preparing"><source>imageSyncProgress_preparing</source><translation>正在处理图片，@done / @total 张</translation></message>
    <message id="imageSyncProgress_validating"><source>imageSyncProgress_validating</source><translation>正在检查上传图片，@done / @total 张</translation></message>
    <message id="imageSyncProgress_uploading"><source>imageSyncProgress_uploading</source><translation>正在上传图片，@done / @total 张，本张 @percent%</translation></message>
    <message id="imageSyncProgress_retrying"><source>imageSyncProgress_retrying</source><translation>正在重试上传，@done / @total 张，本张 @percent%</translation></message>
    <message id="imageSyncProgress_confirming"><source>imageSyncProgress_confirming</source><translation>正在确认图片上传结果</translation></message>
    <message id="imageSyncProgress_mapping"><source>imageSyncProgress_mapping</source><translation>正在保存图片结果</translation></message>
    <message id="imageSyncProgress_requesting"><source>imageSyncProgress_requesting</source><translation>正在连接图片服务</translation></message>
    <message id="account_delete_confirm"><source>account_delete_confirm</source><translation>将删除这个账号和它在服务器上的全部数据：菜谱、记录、计划、采购清单、库存和图片。三天内再次登录可取消删除。确定提交删除申请吗？</translation></message>
    <message id="account_delete_sent"><source>account_delete_sent</source><translation>已提交删除申请，账号已退出</translation></message>
</context>
</TS>
