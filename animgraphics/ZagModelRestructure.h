// Moving geometry between the bodies of a drawable model.
#ifndef ZAGMODELRESTRUCTURE_H
#define ZAGMODELRESTRUCTURE_H

class ZagBody;
class Zag_BodyElement;

// A copy of the element (a polygon or triangle mesh) is made in to, placed where it lay in
// model space, with from's id named by its weights; the element is deleted from from. Its
// vertices join to's new vertices (adopted later). An element of another kind stays.
// The draw lists of both bodies are to be updated before they draw again.
void ZagMoveElement(Zag_BodyElement* element, ZagBody* from, ZagBody* to);

#endif
