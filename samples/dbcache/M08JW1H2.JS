/* doc:menu-js */
var gids = 1;
